#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "MidiSystemKind.h"

// One MIDI system as MidiSystem drives it: a client of our own with one
// input and one output port, made once, connected to other ports by name.
// Everything but Send runs on the GUI thread; Send runs on the worker.
class MidiBackend {
 public:
  // One whole channel message from our input port, on the system's own
  // input thread, with the engine clock reading of when it arrived.
  using InputCallback = void (*)(const unsigned char* data, std::size_t size, double time,
                                 void* userData);
  // Word that something changed (see TakeChanges), from the system's own
  // threads.
  using ChangeCallback = void (*)(void* userData);

  struct Changes {
    bool lists = false;   // the port lists may have changed
    bool system = false;  // the system went away or came back: nothing is connected
  };

  virtual ~MidiBackend() = default;

  // Which system this is: `Alsa` or `Jack`.
  virtual MidiSystemKind Kind() const = 0;
  // Whether the system answers and our client is open.
  virtual bool Available() const = 0;
  // The full names of the ports that can send to us (`sources`) or that we
  // can send to, in the system's order; ours are never among them.
  virtual std::vector<std::string> Ports(bool sources) = 0;
  // Connects our input (`input`) from, or our output to, the port `name`;
  // false when there is no such port or the system refuses.
  virtual bool Connect(bool input, const std::string& name) = 0;
  virtual void Disconnect(bool input, const std::string& name) = 0;
  // What happened since the last call; the change callback tells when to ask.
  virtual Changes TakeChanges() = 0;
  // Queues one message for our output port without waiting; `deliver` is
  // false while no output port is chosen (queued messages are then dropped).
  virtual void Send(const unsigned char* data, std::size_t size) = 0;
  virtual void SetDelivering(bool deliver) = 0;
  // Messages the worker sent that found no room on their way out.
  virtual unsigned long long SendsDropped() const { return 0; }
};
