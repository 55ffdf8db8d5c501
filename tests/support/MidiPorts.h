#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MidiWorld.h"

// The full JACK names of the program's own ports.
inline constexpr char kEngineInput[] = "Fretlane:input";
inline constexpr char kEngineOutput[] = "Fretlane:output";
// The client and port names the program gives its own ports, in every
// MIDI system.
inline constexpr char kProgramInputClient[] = "Fretlane";
inline constexpr char kProgramInputPort[] = "input";
inline constexpr char kProgramOutputClient[] = "Fretlane";
inline constexpr char kProgramOutputPort[] = "output";

// Whether a listed port name is one of the program's own ports: its client
// and port are named as ours (JACK adds "-01" to a client name already
// taken; ALSA adds the numbers).
bool IsProgramPort(const std::string& name);
// The program's own ports of the current MIDI system, both directions.
std::vector<std::string> ProgramPorts();
// The program's own input port (`input`) or output port, as listed, or
// empty while it has none.
std::string ProgramPort(bool input);

// A stand-in for the musician's guitar: a MIDI port of a client of the
// test's own, in the current MIDI system, that the program's input can be
// connected to.
class TestGuitar {
 public:
  explicit TestGuitar(const std::string& client = "Test Guitar", const std::string& port = "guitar",
                      MidiWorld world = CurrentMidiWorld());
  void Send(std::vector<unsigned char> message) { m_port->Send(message.data(), message.size()); }
  // Sends the messages in one go, as one chord: under JACK in one cycle.
  void SendTogether(const std::vector<std::vector<unsigned char>>& messages) {
    m_port->SendTogether(messages);
  }
  static std::vector<unsigned char> NoteOnMessage(int channel, int note, int velocity) {
    return {static_cast<unsigned char>(0x90 | (channel - 1)), static_cast<unsigned char>(note),
            static_cast<unsigned char>(velocity)};
  }
  void NoteOn(int channel, int note, int velocity) { Send(NoteOnMessage(channel, note, velocity)); }
  void NoteOff(int channel, int note) {
    Send({static_cast<unsigned char>(0x80 | (channel - 1)), static_cast<unsigned char>(note), 0});
  }
  // The port's name as the program lists it.
  std::string Name() { return m_port->Name(); }
  // The ports it is connected to, as the program lists them.
  std::vector<std::string> Connections() { return m_port->Connections(); }
  // The engine clock reading the program gives the last message sent.
  double LastSentTime() const { return m_port->LastSentTime(); }

 private:
  std::unique_ptr<PeerPort> m_port;
};

// A stand-in for the receiver: a MIDI port of a client of the test's own
// that records every message with the engine clock at its arrival.
class TestReceiver {
 public:
  struct Message {
    double time;
    std::vector<unsigned char> bytes;
  };

  explicit TestReceiver(const std::string& client = "Test Receiver",
                        const std::string& port = "receiver", MidiWorld world = CurrentMidiWorld());
  // Waits up to `seconds` until at least `count` messages have arrived (for
  // the benchmarks; a test waits through WaitFor in Wait.h).
  bool WaitFor(std::size_t count, double seconds);
  std::size_t Count();
  std::vector<Message> Messages();
  std::vector<std::string> HexMessages();
  void Clear();
  std::string Name() { return m_port->Name(); }
  std::vector<std::string> Connections() { return m_port->Connections(); }
  // Another name for the port (PeerPort::RenamePort).
  bool RenamePort(const std::string& port) { return m_port->RenamePort(port); }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
  std::vector<Message> m_messages;
  // Last: its thread records into the members above, so it must start
  // after they exist and stop before they are destroyed.
  std::unique_ptr<PeerPort> m_port;
};

std::string Hex(const std::vector<unsigned char>& bytes);

// What `receiver` holds once it holds `count` messages in all, watched
// `watch` seconds longer so that one too many would show: a failure of the
// test when fewer come, or more.
std::vector<std::string> Received(TestReceiver& receiver, std::size_t count, double watch);

// The full names of the JACK ports connected to `port`, for the tests that
// run under JACK only.
inline std::vector<std::string> JackConnections(const std::string& port) {
  return PortConnections(port);
}
// The full JACK names of the ports matching the regular expression
// `pattern`, for the tests that run under JACK only.
std::vector<std::string> JackPorts(const std::string& pattern);

// Waits until `port` is connected to exactly `peers`, in the system's order,
// in whichever MIDI system the tests run in. Other clients see a connection
// made or undone only a moment later, so a test never reads one right after
// it was asked for.
::testing::AssertionResult WaitForConnections(const std::string& port,
                                              const std::vector<std::string>& peers);

// Waits until the guitar and the receiver both see a connection: a note
// played before the server runs a connection just made goes nowhere.
::testing::AssertionResult WaitForPeersConnected(TestGuitar& guitar, TestReceiver& receiver);
