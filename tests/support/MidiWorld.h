#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class JackServer;
struct _jack_client;

// Opens a JACK client of the test's own on the current server, trying for
// a while when the server refuses; ends the program with a message when the
// server takes the connection but never answers. Null if it never opened.
_jack_client* OpenTestJackClient(const std::string& name);

// The name for a client of the test's own that only looks (a port reader,
// a probe): `role` and this process's id. libjack names the socket a
// server reaches its client by after the client's name alone, not the
// server's, so two test programs opening clients of one name at the same
// moment, each on its own server, spoil each other's opens.
std::string HelperClientName(const char* role);

// The MIDI system a test program runs in, as FRETLANE_MIDI_WORLD names it:
// unset (or "jackd"), a private jackd the program starts itself;
// "pipewire", PipeWire's JACK server (scripts/pipewire-world.sh); "alsa",
// a real ALSA sequencer (scripts/alsa-guest.sh).
enum class MidiWorld { Jackd, PipeWire, Alsa };
MidiWorld CurrentMidiWorld();
const char* MidiWorldName(MidiWorld world);

// Makes the current world ready for a test program: starts the private
// jackd (kept for the object's life), or checks that the PipeWire daemon or
// the sequencer answers. `Problem` says why not, when it is not ready.
class MidiWorldSession {
 public:
  explicit MidiWorldSession(int periodFrames = 64);
  ~MidiWorldSession();
  MidiWorldSession(const MidiWorldSession&) = delete;
  MidiWorldSession& operator=(const MidiWorldSession&) = delete;

  bool Ready() const { return m_problem.empty(); }
  const std::string& Problem() const { return m_problem; }
  // The private jackd, in that world only; otherwise null.
  JackServer* Jack() const { return m_jack.get(); }

 private:
  std::unique_ptr<JackServer> m_jack;
  std::string m_problem;
};

// One MIDI port of a client of the test's own, in the current world: a
// JACK client with one port, or an ALSA sequencer client with one port. A
// source port sends what it is given; a destination port hands every
// message it receives, with the engine clock at its arrival, to `received`
// on a thread of its own.
class PeerPort {
 public:
  using Received = std::function<void(double time, const unsigned char* bytes, std::size_t size)>;

  virtual ~PeerPort() = default;
  virtual void Send(const unsigned char* bytes, std::size_t size) = 0;
  // Sends whole messages in one go: under JACK all in one cycle, so that
  // they go out at one frame.
  virtual void SendTogether(const std::vector<std::vector<unsigned char>>& messages) {
    for (const auto& message : messages) Send(message.data(), message.size());
  }
  // The port's name as the program lists it.
  virtual std::string Name() = 0;
  // The ports connected to this one, named as the program lists them.
  virtual std::vector<std::string> Connections() = 0;
  // Gives the port another name (its client's stays), where the system
  // lets a client do that; false where it does not.
  virtual bool RenamePort(const std::string&) { return false; }
  // A source's engine clock reading for the last message it sent (for
  // messages sent together, the first of them), as the program times what
  // it reads: under JACK the frame the message went out at (a cycle run
  // late starts at a frame whose time is already past), elsewhere the
  // moment it was handed to the system.
  double LastSentTime() const { return m_lastSent.load(); }

 protected:
  std::atomic<double> m_lastSent{0};
};

// A destination given no `received` never reads: under ALSA what reaches
// it waits in the sequencer until its queue is full (JACK keeps nothing
// for a client from one cycle to the next).
// Makes the port `port` of a new client `client`; fails the test program
// (abort with the reason) when the world refuses it.
// `world` is the current one unless a test speaks to the other system of a
// machine that has both (a JACK server beside the sequencer).
std::unique_ptr<PeerPort> MakePeerPort(const std::string& client, const std::string& port,
                                       bool source, PeerPort::Received received = {},
                                       MidiWorld world = CurrentMidiWorld());

// Other programs' ports by the thousand, as a busy studio's server holds:
// one client of the test's own with `count` MIDI ports, sources and
// destinations in turn, kept for the object's life. Under JACK (jackd or
// PipeWire's) only; under the ALSA sequencer, whose clients hold a few
// hundred ports each at most, it makes none (Count() is 0).
class PortCrowd {
 public:
  explicit PortCrowd(int count);
  ~PortCrowd();
  PortCrowd(const PortCrowd&) = delete;
  PortCrowd& operator=(const PortCrowd&) = delete;
  int Count() const { return m_count; }

 private:
  _jack_client* m_client = nullptr;
  int m_count = 0;
};

// Another program making `count` MIDI ports and removing them again
// without end, far faster than anyone plugs things in (up to a hundred
// rounds a second), for the object's life: `program`
// (tests/tools/ChurnPorts.cpp), a process of its own, killed with the
// object. Its ports are a JACK client's, or a sequencer client's under
// ALSA, named "churn-<its pid>:churn-<n>".
class PortChurn {
 public:
  PortChurn(const char* program, int count);
  ~PortChurn();
  PortChurn(const PortChurn&) = delete;
  PortChurn& operator=(const PortChurn&) = delete;
  // Whether one of its ports was listed at one look.
  static bool Listed();

 private:
  int m_pid = -1;
};

// What that program does: makes and removes the ports until it is killed.
[[noreturn]] void ChurnPorts(int count);

// The ports the system itself offers that can send MIDI (`sources`) or
// receive it, named as the program lists them: the kernel's clients under
// ALSA (snd-seq-dummy's `Midi Through`), the server's own under JACK.
std::vector<std::string> SystemPorts(bool sources);

// Every MIDI port that can send (`sources`) or receive, the program's and
// the test's included, named as the program lists them.
std::vector<std::string> AllPorts(bool sources);

// The ports connected to the port named `name` (as the program lists it),
// named the same way; empty when there is no such port.
std::vector<std::string> PortConnections(const std::string& name);

// Connects the source `from` to the destination `to` (both named as the
// program lists them) as another program, a patchbay say, would; false
// when the system refuses.
bool ConnectAsAnotherProgram(const std::string& from, const std::string& to);
