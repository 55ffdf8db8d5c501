#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "EventRing.h"

struct _jack_client;
struct _jack_port;

// The full JACK names of the program's own ports.
inline constexpr char kEngineInput[] = "Fretlane:input";
inline constexpr char kEngineOutput[] = "Fretlane:output";

// A stand-in for the musician's guitar: a JACK client with one MIDI output
// port, "<client>:guitar", that the program's input can be connected to.
// Messages are queued from any thread and leave at the start of the next
// period on the client's own realtime thread; one longer than a slot goes
// out in pieces, as a byte stream from a MIDI interface may.
class TestGuitar {
 public:
  explicit TestGuitar(const std::string& client = "Test Guitar");
  ~TestGuitar();
  TestGuitar(const TestGuitar&) = delete;
  TestGuitar& operator=(const TestGuitar&) = delete;

  void Send(std::vector<unsigned char> message);
  void NoteOn(int channel, int note, int velocity) {
    Send({static_cast<unsigned char>(0x90 | (channel - 1)), static_cast<unsigned char>(note),
          static_cast<unsigned char>(velocity)});
  }
  void NoteOff(int channel, int note) {
    Send({static_cast<unsigned char>(0x80 | (channel - 1)), static_cast<unsigned char>(note), 0});
  }
  // The engine clock reading of the frame the last message went out at:
  // the time the program gives it. A cycle run late (a loaded machine, a
  // sanitizer) starts at a frame whose time is already past.
  double LastSentTime() const { return m_lastSent.load(); }

 private:
  struct Piece {
    unsigned char size;
    unsigned char bytes[31];
  };
  static int Process(unsigned frames, void* self);

  std::mutex m_sendMutex;  // between senders only; the realtime thread never takes it
  EventRing<Piece, 4096> m_pieces;
  std::atomic<double> m_lastSent{0};
  _jack_client* m_client = nullptr;
  _jack_port* m_port = nullptr;
};

// A stand-in for the receiver: a JACK client with one MIDI input port,
// "<client>:receiver", that records every message with the engine clock at
// its arrival.
class TestReceiver {
 public:
  struct Message {
    double time;
    std::vector<unsigned char> bytes;
  };

  explicit TestReceiver(const std::string& client = "Test Receiver");
  ~TestReceiver();
  TestReceiver(const TestReceiver&) = delete;
  TestReceiver& operator=(const TestReceiver&) = delete;

  // Waits up to `seconds` until at least `count` messages have arrived (for
  // the benchmarks; a test waits through WaitFor in Wait.h).
  bool WaitFor(std::size_t count, double seconds);
  std::size_t Count();
  std::vector<Message> Messages();
  std::vector<std::string> HexMessages();
  void Clear();

 private:
  static int Process(unsigned frames, void* self);
  std::mutex m_mutex;
  std::condition_variable m_cond;
  std::vector<Message> m_messages;
  _jack_client* m_client = nullptr;
  _jack_port* m_port = nullptr;
};

std::string Hex(const std::vector<unsigned char>& bytes);

// The full names of the JACK ports connected to `port`.
std::vector<std::string> JackConnections(const std::string& port);
// The full names of the JACK ports whose name matches the regular
// expression `pattern`.
std::vector<std::string> JackPorts(const std::string& pattern);

// Waits until `port` is connected to exactly `peers`, in JACK's order. Other
// clients see a connection made or undone only from the server's next cycle
// on, so a test never reads one right after it was asked for.
::testing::AssertionResult WaitForConnections(const std::string& port,
                                              const std::vector<std::string>& peers);
