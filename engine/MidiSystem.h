#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MidiBackend.h"
#include "MidiSystemKind.h"

// The MIDI system as the rest of the program sees it: port names, choosing
// a port by name, and word of when the lists may have changed. The
// system's own library stays behind this seam (MidiBackend).
//
// The system is the one asked for, or for `Auto` the ALSA sequencer when
// it can be opened, or else a JACK server (jackd, or PipeWire's). A JACK
// server may be absent at first, or stop and come back: our client is then
// opened anew, and the caller reopens its ports by name. Everything but
// Send runs on one thread (the GUI thread).
class MidiSystem {
 public:
  using InputCallback = MidiBackend::InputCallback;
  using ChangeCallback = MidiBackend::ChangeCallback;
  using Changes = MidiBackend::Changes;

  // `input` receives every channel message of the input port, with
  // `inputData`, on the system's input thread. `change`, when given, is
  // called with `changeData` from the system's own threads when
  // TakeChanges has something to tell: once, until TakeChanges is called.
  MidiSystem(InputCallback input, void* inputData, ChangeCallback change = nullptr,
             void* changeData = nullptr);
  ~MidiSystem();
  MidiSystem(const MidiSystem&) = delete;
  MidiSystem& operator=(const MidiSystem&) = delete;

  // Opens our client on the system `wanted` (for `Auto`, the first that
  // starts), replacing any earlier one: its ports are disconnected. False
  // when there is no system at all to wait for.
  bool Create(MidiSystemKind wanted = MidiSystemKind::Auto);
  // Moves our client to the system `wanted`, as Create does, unless it is
  // on the system that `wanted` comes to already: it then stays, with its
  // connections. True when it moved (every port is then disconnected).
  bool Choose(MidiSystemKind wanted);
  // Closes our client.
  void Close();

  // Whether a MIDI system answers: the ALSA sequencer, or a JACK server.
  bool Available() const;
  // The system asked for at the last Create.
  MidiSystemKind Wanted() const { return m_wanted; }
  // The system our client is on, or waits for (a JACK server not running
  // yet): `Alsa` or `Jack`; `Auto` while closed.
  MidiSystemKind Current() const;

  // The names of the ports that can send to us and those we can send to,
  // in the system's order; our own ports are never among them.
  std::vector<std::string> Inputs();
  std::vector<std::string> Outputs();

  // Disconnects the chosen port of that direction, then connects the port
  // named `name`. False when there is no such port or the system refuses
  // it; the direction then has no port.
  bool OpenInput(const std::string& name);
  bool OpenOutput(const std::string& name);
  void CloseInput();
  void CloseOutput();
  // The name of the connected port, or empty.
  const std::string& OpenInputName() const { return m_openInput; }
  const std::string& OpenOutputName() const { return m_openOutput; }

  // What happened since the last call: whether the port lists may have
  // changed, and whether the system went away or came back (every port is
  // then disconnected).
  Changes TakeChanges();

  // Queues one message for the connected output port without waiting;
  // dropped while none is connected. The worker's thread.
  void Send(const unsigned char* data, std::size_t size);
  // Messages that found no room on their way out, or that the system
  // refused, since this object was made: every client it opened counts.
  unsigned long long SendsDropped() const;

 private:
  static void OnChange(void* self);
  bool Open(bool input, const std::string& name);

  InputCallback m_input;
  void* m_inputData;
  ChangeCallback m_change;
  void* m_changeData;
  std::atomic<bool> m_changePending{false};
  MidiSystemKind m_wanted = MidiSystemKind::Auto;

  // Replaced only on the GUI thread, under the mutex; Send holds it.
  std::unique_ptr<MidiBackend> m_backend;
  mutable std::mutex m_backendMutex;
  unsigned long long m_sendsDroppedBefore = 0;  // by clients closed since; under the mutex
  std::string m_openInput;
  std::string m_openOutput;
};
