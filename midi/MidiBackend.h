#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Adapter.h"
#include "Direction.h"
#include "MidiSystemKind.h"
#include "SendGate.h"

// What a MIDI system tells of itself, as a plain value.
struct MidiNews {
  enum class Kind {
    PortsChanged,  // the port lists may have changed
    SystemGone,    // the system went away: nothing is connected
    SystemBack     // the system came (back): nothing is connected yet
  };
  Kind kind = Kind::PortsChanged;
  // Which client of ours it is about (MidiSystem counts them): news of one
  // already closed can still be on its way.
  unsigned client = 0;
};

// Where a MIDI system's news goes. Called on the system's own threads
// (never its realtime one), so it should only hand the news on.
class IMidiNews {
 public:
  virtual ~IMidiNews() = default;
  virtual void OnMidiNews(const MidiNews& news) = 0;
};

// One whole channel message from our input port, on the system's own
// input thread (under JACK its realtime thread), with the engine clock
// reading of when it arrived.
struct MidiInput {
  using Callback = void (*)(const unsigned char* data, std::size_t size, double time,
                            void* userData);
  Callback callback = nullptr;
  void* userData = nullptr;
  void operator()(const unsigned char* data, std::size_t size, double time) const {
    if (callback) callback(data, size, time, userData);
  }
};

// One MIDI system as MidiSystem drives it (the ALSA sequencer, a JACK
// server, WinMM): a client of our own with one input and one output port,
// made once, connected to other ports by name. Nothing but MidiSystem and
// the factory that makes them knows the backends themselves.
// Send runs on the worker; everything else on the owner's thread (the
// GUI thread). The backend tells its news through the sink it was made
// with, from its own threads, and takes a system that came up by itself.
class MidiBackend {
 public:
  virtual ~MidiBackend() = default;

  // Which system this is: never `Auto`.
  virtual MidiSystemKind Kind() const = 0;
  // Whether the system answers and our client is open.
  virtual bool Available() const = 0;
  // Whether the system is there but holds the opening of our client (a
  // server stopped or stalled); the client opens once it answers.
  virtual bool Held() const { return false; }
  // The full names of the ports that can send to us (`Input`) or that we
  // can send to (`Output`), in the system's order; ours are never among
  // them.
  virtual std::vector<std::string> Ports(Direction direction) = 0;
  // Connects our port of that direction to the port `name`, and returns
  // once what is sent reaches it; false when there is no such port or the
  // system refuses.
  // MidiSystem disconnects a direction before it connects it to another
  // port: a Connect while connected is to the same port again, which then
  // stays connected with nothing lost.
  virtual bool Connect(Direction direction, const std::string& name) = 0;
  // Undoes what the last Connect of that direction made, if anything.
  virtual void Disconnect(Direction direction) = 0;
  // Whether the connection the last Connect of that direction made still
  // stands as far as the system told: false once the port it was made to
  // went away, even when a port of the same name came since (a program that
  // quit and started again), which nothing connected.
  virtual bool Holds(Direction direction) const {
    (void)direction;
    return true;
  }
  // The owner's thread hears the news this backend told (as MidiSystem
  // passes it on): what the news asks of the system is done here, never in
  // a query.
  virtual void Heard(const MidiNews& news) { (void)news; }
  // Queues one of the adapter's messages for our output port without
  // waiting; dropped while the gate is shut (no output port chosen, or the
  // system went away since).
  virtual void Send(const AdapterMessage& message) = 0;
  void SetDelivering(bool deliver) { m_gate.Set(deliver); }
  // Messages the worker sent that found no room on their way out.
  unsigned long long SendsDropped() const { return m_gate.Dropped(); }

 protected:
  SendGate m_gate;
};

// Makes the backends MidiSystem opens: the real systems' (SystemBackends),
// or a test's own.
class MidiBackendFactory {
 public:
  virtual ~MidiBackendFactory() = default;
  // Whether a client asked to be on `wanted` would be on `system` now.
  virtual bool Serves(MidiSystemKind system, MidiSystemKind wanted) = 0;
  // A backend on the system `wanted` (for `Auto`, the first that starts),
  // open or waiting for its system to come, telling `news` of it; null
  // when there is no system to be had, not even one to wait for, with
  // errno saying why where the system said.
  virtual std::unique_ptr<MidiBackend> Make(MidiSystemKind wanted, MidiInput input,
                                            IMidiNews& news) = 0;
};
