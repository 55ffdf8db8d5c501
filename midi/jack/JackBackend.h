#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "EventRing.h"
#include "MidiBackend.h"
#include "ServerCalls.h"
#include "SystemWatch.h"

// How long the watcher waits before it tries the client again after
// `failedTries` tries failed since a server's socket appeared: a few quick
// tries while the server starts, then every two seconds while a server
// listens on its socket (it is there but took no client), or -1 (no timeout:
// only a new socket wakes it) when none listens.
int JackRetryDelayMs(int failedTries, bool serverListens);

// MIDI through a JACK server: one client "Fretlane" with an input port
// and an output port, registered when the client opens and kept until it
// closes. The client's process callback is the input thread: it cuts what
// arrives into channel messages for the input callback, and writes the
// worker's messages, queued in a lock-free ring, into the output buffer.
// Ports coming, going or renamed and the server stopping come from the
// server's notifications. While no server answers, a watch sleeps on the
// folders where JACK and PipeWire servers make their sockets, and opens the
// client again when one appears.
class JackBackend : public MidiBackend {
 public:
  JackBackend(MidiInput input, IMidiNews& news);
  ~JackBackend() override;
  JackBackend(const JackBackend&) = delete;
  JackBackend& operator=(const JackBackend&) = delete;

  // Opens the client now if a server answers, and watches for a server
  // while none does (or once it goes). False when it can do neither. A
  // server that is there but holds the open (stopped, stalled) is waited
  // for as long as the window waits for any server's answer; the client
  // then opens whenever it answers, and Held says so meanwhile.
  bool Start();

  MidiSystemKind Kind() const override { return MidiSystemKind::Jack; }
  bool Available() const override;
  bool Held() const override;
  std::vector<std::string> Ports(Direction direction) override;
  bool Connect(Direction direction, const std::string& name) override;
  void Disconnect(Direction direction) override;
  bool Holds(Direction direction) const override;
  void Heard(const MidiNews& news) override;
  void Send(const AdapterMessage& message) override;

  // Clients of the process whose close a stopped server held and that are
  // not closed yet: libjack opens no other client meanwhile.
  static int ClientsLeftOpen();

  // Our ports' full names ("Fretlane:input"), empty while no server answers.
  std::string OwnPort(Direction direction) const;

 private:
  struct Link;
  struct Opening;

  // `heldBack`: its callbacks touch nothing of ours until it is taken over.
  std::shared_ptr<Link> OpenLink(bool heldBack = false);
  // Where a first open the window stopped waiting for ends, or where the
  // window learns that it ended: takes over the client it made (telling of
  // it when `late`), or has the watch look for a server when it made none.
  // Once only.
  void Settle(Opening& opening, bool late);
  // Closes the client whose server went, if any, and returns once it is
  // closed: on the owner's thread as it hears that the server went, or on
  // the watch's before it tries a server.
  void CloseGone();
  // The watch's try: opens a client unless one is open.
  bool TryOpen();
  static int Process(unsigned frames, void* link);
  void Tell(MidiNews::Kind kind) { m_news.OnMidiNews(MidiNews{kind}); }

  MidiInput m_input;
  IMidiNews& m_news;

  // Used by the GUI thread's calls, opened and closed by the watch and the
  // first open, each under the lock.
  mutable std::mutex m_linkMutex;
  std::shared_ptr<Link> m_link;
  // Held by CloseGone while it closes.
  std::mutex m_closeMutex;

  // Filled by the worker, emptied by the open client's process callback.
  // What the worker sent, for the next cycle, with its round of the gate.
  struct Queued {
    AdapterMessage message;
    unsigned round;
  };
  EventRing<Queued, 1024> m_outgoing;

  SystemWatch m_watch;
  // Opening the first client, connecting, disconnecting and closing: what
  // may wait on the server.
  ServerCalls m_calls;
  // The first open, once the window stopped waiting for it.
  std::shared_ptr<Opening> m_opening;
};
