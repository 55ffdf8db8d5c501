#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class RtMidiIn;
class RtMidiOut;
struct _jack_client;

// The MIDI system as the rest of the program sees it: port names, opening a
// port by name, and word of when the lists may have changed. RtMidi's port
// objects, its exceptions and the quirks of its backends stay in here.
//
// The backend is chosen once: the ALSA sequencer when it can be opened, or
// else a JACK server. A JACK server may be absent at first, or stop and come
// back: the port objects are then made anew, and the caller reopens its
// ports by name. Everything but Send runs on one thread (the GUI thread).
class MidiSystem {
 public:
  using InputCallback = void (*)(double timeStamp, std::vector<unsigned char>* message,
                                 void* userData);

  // `callback` receives every incoming message of the input port, with
  // `userData`, on the library's input thread.
  MidiSystem(InputCallback callback, void* userData);
  ~MidiSystem();
  MidiSystem(const MidiSystem&) = delete;
  MidiSystem& operator=(const MidiSystem&) = delete;

  // Creates the port objects with the first backend that starts, replacing
  // any earlier ones. False when the library can create them with no
  // backend at all (not even one waiting for a JACK server).
  bool Create();
  // Closes both ports and deletes the port objects.
  void Close();

  // Whether a MIDI system answers: the ALSA sequencer, or a JACK server.
  bool Available() const { return m_in != nullptr; }
  // The systems tried, in plain words, for telling the user none answered.
  static const char* SystemsTried();

  // The names of the ports that can send to us and those we can send to,
  // in the library's order; our own ports are never among them.
  std::vector<std::string> Inputs();
  std::vector<std::string> Outputs();

  // Closes the open port of that direction, then opens the port named
  // `name`. False when there is no such port or the library refuses it;
  // the direction then has no open port.
  bool OpenInput(const std::string& name);
  bool OpenOutput(const std::string& name);
  void CloseInput();
  void CloseOutput();
  // The name of the open port, or empty.
  const std::string& OpenInputName() const { return m_openInput; }
  const std::string& OpenOutputName() const { return m_openOutput; }

  // Looks at the system and reports what happened since the last call:
  // whether the port lists may have changed, and whether the system went
  // away or came back (the port objects were then made anew and every port
  // is closed). Cheap enough to call a few times a second.
  struct Changes {
    bool lists = false;
    bool system = false;
  };
  Changes Poll();

  // Sends one message on the open output port; dropped while none is open.
  // Any thread.
  void Send(const unsigned char* data, std::size_t size);

 private:
  void Destroy();
  // All ports that can send (`sources`) or receive MIDI, ours included.
  std::vector<std::string> List(bool sources);
  int Number(bool sources, const std::string& name);
  // Opens our input (`input`) or output port on the port named `name`.
  bool Open(bool input, const std::string& name);
  std::string AwaitNewPort(const std::vector<std::string>& before, bool sources,
                           const char* shortName);
  // Whether our port `own` is connected to the port `name` (a source when
  // `sources`).
  bool ConnectedTo(const std::string& own, bool sources, const std::string& name);
  bool CreateObjects(int api);
  bool OpenMonitor();
  void CloseMonitor();

  InputCallback m_callback;
  void* m_userData;
  int m_api = 0;  // RtMidi::Api of the chosen backend, UNSPECIFIED before Create
  RtMidiIn* m_in = nullptr;
  RtMidiOut* m_out = nullptr;
  std::mutex m_sendMutex;  // held around every send and every change of m_out
  std::string m_openInput;
  std::string m_openOutput;
  // Our own ports' full names, learnt when they are first opened.
  std::string m_ownInput;
  std::string m_ownOutput;

  // Under JACK: a client of our own with no ports and no process callback,
  // which costs the server nothing per cycle but hears of ports coming and
  // going and of the server stopping.
  _jack_client* m_monitor = nullptr;
  std::atomic<bool> m_portsChanged{true};
  std::atomic<bool> m_serverGone{false};
  // Set by the library's error callback when a call failed.
  std::atomic<bool> m_failed{false};
};
