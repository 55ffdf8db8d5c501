#pragma once

#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The full JACK names of the program's own ports.
inline constexpr char kEngineInput[] = "RtMidi Input Client:RtMidi Input";
inline constexpr char kEngineOutput[] = "RtMidi Output Client:RtMidi Output";

// The index of the first port whose name contains `part`, or -1.
int FindPort(RtMidi& midi, const std::string& part);

// A stand-in for the musician's guitar: a JACK MIDI output port that the
// program's input port can be connected to.
class TestGuitar {
 public:
  explicit TestGuitar(const std::string& client = "Test Guitar");
  ~TestGuitar();
  void Send(std::vector<unsigned char> message) { m_out.sendMessage(&message); }
  void NoteOn(int channel, int note, int velocity) {
    Send({static_cast<unsigned char>(0x90 | (channel - 1)), static_cast<unsigned char>(note),
          static_cast<unsigned char>(velocity)});
  }
  void NoteOff(int channel, int note) {
    Send({static_cast<unsigned char>(0x80 | (channel - 1)), static_cast<unsigned char>(note), 0});
  }

 private:
  RtMidiOut m_out;
};

// A stand-in for the receiver: a JACK MIDI input port that records every
// message with the engine clock at its arrival.
class TestReceiver {
 public:
  struct Message {
    double time;
    std::vector<unsigned char> bytes;
  };

  explicit TestReceiver(const std::string& client = "Test Receiver");
  // Waits up to `seconds` until at least `count` messages have arrived (for
  // the benchmarks; a test waits through WaitFor in Wait.h).
  bool WaitFor(std::size_t count, double seconds);
  std::size_t Count();
  std::vector<Message> Messages();
  std::vector<std::string> HexMessages();
  void Clear();

 private:
  static void OnMessage(double, std::vector<unsigned char>* message, void* self);
  std::mutex m_mutex;
  std::condition_variable m_cond;
  std::vector<Message> m_messages;
  // Last: its JACK thread calls OnMessage, so it must start after the
  // members above exist and stop before they are destroyed.
  RtMidiIn m_in;
};

std::string Hex(const std::vector<unsigned char>& bytes);

// The full names of the JACK ports connected to `port`.
std::vector<std::string> JackConnections(const std::string& port);

// Waits until `port` is connected to exactly `peers`, in JACK's order. Other
// clients see a connection made or undone only from the server's next cycle
// on, so a test never reads one right after it was asked for.
::testing::AssertionResult WaitForConnections(const std::string& port,
                                              const std::vector<std::string>& peers);
