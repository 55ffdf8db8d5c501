#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "MidiBackend.h"

// MIDI through WinMM, which every MIDI device on Windows offers: the input
// and output devices are the ports, listed and opened by name (a device's
// number changes as others come and go). Windows numbers a second device of
// one name ("2- USB Guitar"); where it does not (Wine lists two ALSA clients
// of one name alike), the list numbers them the same way.
//
// Input comes through a callback on the driver's own thread, which only
// hands channel messages to the input callback with the engine clock read
// on arrival. No buffers are given to the input device, so SysEx never
// arrives: it is not played, as on Linux. Output goes out as SysEx through
// midiOutLongMsg with headers prepared when the device is opened, taken
// from a fixed pool and given back when the driver is done with them: the
// worker never waits for the device, and a message that finds every header
// out is counted as dropped.
//
// A thread of its own sleeps in a hidden window's message loop for Windows'
// word of devices arriving and leaving, and tells it as news of the ports.
// A send the driver refuses because its device is gone (some drivers tell
// Windows nothing of it) is told the same way, once per device opened.
class WinMmBackend : public MidiBackend {
 public:
  // The WinMM calls a test can have refused, as a driver refuses them where
  // Wine's never does.
  enum class Call {
    OutGetDevCaps,  // reading an output device's name: the device is left out of the list
    OutLongMsg,     // handing a message to the open output device
  };
  // A test's stand-in for a driver: asked before each such call with the
  // device's number; a result other than 0 (MMSYSERR_NOERROR) is taken as
  // the call's own, and the call is not made. Process-wide, for the backends
  // made after it is set; null (the program's case) for none. It runs on
  // the thread of the call (the worker, for a send).
  using CallHook = unsigned (*)(Call call, unsigned device);
  static void SetCallHook(CallHook hook);

  WinMmBackend(MidiInput input, IMidiNews& news);
  ~WinMmBackend() override;
  WinMmBackend(const WinMmBackend&) = delete;
  WinMmBackend& operator=(const WinMmBackend&) = delete;

  // Starts the watch for devices. Without it (Windows refused its thread
  // or its window) the lists are only read again when they are asked for.
  // WinMM itself is always there.
  void Start();

  MidiSystemKind Kind() const override { return MidiSystemKind::WinMm; }
  bool Available() const override { return true; }
  std::vector<std::string> Ports(Direction direction) override;
  bool Connect(Direction direction, const std::string& name) override;
  void Disconnect(Direction direction) override;
  void Send(const AdapterMessage& message) override;

  // Windows told of devices arriving or leaving (the watch, or a window
  // that hears of it itself): the port lists are to be read again. Any
  // thread but the drivers'.
  void DevicesChanged();

 private:
  struct Input;
  struct Output;
  class DeviceWatch;

  void CloseInput();
  void CloseOutput();

  IMidiNews& m_news;
  // Each kept as long as the backend, whatever device is open: a driver
  // may still call back for a device just closed.
  std::unique_ptr<Input> m_input;
  std::unique_ptr<Output> m_output;

  // Send holds it while it uses the output device; Disconnect takes the
  // device away under it.
  std::mutex m_sendMutex;

  std::unique_ptr<DeviceWatch> m_watch;
};
