#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "MidiBackend.h"
#include "MidiSystemKind.h"

// The MIDI system as the rest of the program sees it: port names, choosing
// a port by name, and news of ports and of the system itself. The system's
// own library stays behind this seam (MidiBackend), made by a factory: the
// machine's systems (SystemBackends) unless a test brings its own.
//
// On Linux the system is the one asked for, or for `Auto` the ALSA
// sequencer when it can be opened, or else a JACK server (jackd, or
// PipeWire's); on Windows it is WinMM, whatever was asked. A system may be
// absent at first, or go and come back (a JACK server that stops): our
// client is then opened anew, and the caller reopens its ports by name.
// Everything but Send runs on one thread (the GUI thread).
class MidiSystem {
 public:
  // `input` receives every channel message of the input port on the
  // system's input thread; `news`, when given, hears of the ports and the
  // system on the system's other threads.
  MidiSystem(MidiInput input, IMidiNews* news, MidiBackendFactory& factory);
  ~MidiSystem();
  MidiSystem(const MidiSystem&) = delete;
  MidiSystem& operator=(const MidiSystem&) = delete;

  // Opens our client on the system `wanted` (for `Auto`, the first that
  // starts), replacing any earlier one: its ports are disconnected. False
  // when there is no system at all, not even one to wait for; Failure then
  // tells why.
  bool Create(MidiSystemKind wanted = MidiSystemKind::Auto);
  // What the system said when the last Create found none (an errno value,
  // "Too many open files" say), or 0.
  int Failure() const { return m_failure; }
  // Moves our client to the system `wanted`, as Create does, unless it is
  // on the system that `wanted` comes to already: it then stays, with its
  // connections. True when it moved (every port is then disconnected).
  bool Choose(MidiSystemKind wanted);
  // Closes our client.
  void Close();

  // Whether our client's MIDI system answers.
  bool Available() const;
  // Whether the system is there but does not answer the opening of our
  // client yet (MidiBackend::Held).
  bool Held() const;
  // The system asked for at the last Create.
  MidiSystemKind Wanted() const { return m_wanted; }
  // The system our client is on, or waits for (a JACK server not running
  // yet), never `Auto`; none while closed.
  std::optional<MidiSystemKind> Current() const;
  // The number of our current client, as news carries it: news of an
  // earlier one is out of date.
  unsigned Client() const { return m_client.load(); }
  // The owner handles news it was told: news of the current client lets
  // the system do what it asks (a JACK client whose server went is closed,
  // so that one can open once a server is back). Call it for every news.
  void Heard(const MidiNews& news);

  // The names of the ports that can send to us (`Input`) or that we can
  // send to, in the system's order; our own ports are never among them.
  std::vector<std::string> Ports(Direction direction);

  // Disconnects the chosen port of that direction, then connects the port
  // named `name`. False when there is no such port or the system refuses
  // it; the direction then has no port.
  bool Open(Direction direction, const std::string& name);
  void Disconnect(Direction direction);
  // The name of the connected port, or empty: a connection made before the
  // system went away or came back is not one, nor one whose port went away
  // since (even if a port of its name is there again).
  std::string OpenName(Direction direction) const;
  // The port of that direction last connected and not disconnected since,
  // even if the system took the connection with it.
  const std::string& LastOpened(Direction direction) const {
    return m_opened[Index(direction)].name;
  }

  // Queues one of the adapter's messages for the connected output port
  // without waiting; dropped while none is connected. The worker's thread.
  void Send(const AdapterMessage& message);
  // Messages that found no room on their way out, or that the system
  // refused, since this object was made: every client it opened counts.
  unsigned long long SendsDropped() const;

 private:
  // Stamps a client's news with its number on the way to our own sink.
  class ClientNews : public IMidiNews {
   public:
    ClientNews(MidiSystem& system, unsigned client) : m_system(system), m_client(client) {}
    void OnMidiNews(const MidiNews& news) override;

   private:
    MidiSystem& m_system;
    unsigned m_client;
  };
  struct Opened {
    std::string name;
    unsigned epoch = 0;  // m_epoch when it was connected
  };
  static int Index(Direction direction) { return direction == Direction::Input ? 0 : 1; }

  MidiInput m_input;
  IMidiNews* m_news;
  MidiBackendFactory& m_factory;
  MidiSystemKind m_wanted = MidiSystemKind::Auto;
  int m_failure = 0;
  std::atomic<unsigned> m_client{0};
  // Counts the times the current client's system went away or came back:
  // each takes every connection with it.
  std::atomic<unsigned> m_epoch{0};

  // Replaced only on the GUI thread, under the mutex; Send holds it.
  std::unique_ptr<ClientNews> m_clientNews;
  std::unique_ptr<MidiBackend> m_backend;
  mutable std::mutex m_backendMutex;
  unsigned long long m_sendsDroppedBefore = 0;  // by clients closed since; under the mutex
  Opened m_opened[2];                           // by Index(direction)
};
