#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "EventRing.h"
#include "MidiBackend.h"
#include "StoppableThread.h"

// How long the watcher waits before it tries the client again after
// `failedTries` tries failed since a server's socket appeared: a few quick
// tries while the server starts, then every two seconds while a server
// listens on its socket (it is there but took no client), or -1 (no timeout:
// only a new socket wakes it) when none listens.
int JackRetryDelayMs(int failedTries, bool serverListens);

// MIDI through a JACK server: one client "Fretlane" with an input port and
// an output port, registered when the client opens and kept until it
// closes. The client's process callback is the input thread: it cuts what
// arrives into channel messages for the input callback, and writes the
// worker's messages, queued in a lock-free ring, into the output buffer.
// Ports coming, going or renamed and the server stopping come from the
// server's notifications. While no server answers, a watcher thread sleeps
// on the folders where JACK and PipeWire servers make their sockets, and
// opens the client again when one appears.
class JackBackend : public MidiBackend {
 public:
  JackBackend(InputCallback input, void* inputData, ChangeCallback change, void* changeData);
  ~JackBackend() override;
  JackBackend(const JackBackend&) = delete;
  JackBackend& operator=(const JackBackend&) = delete;

  // Opens the client now if a server answers, or else starts waiting for one.
  void Start();

  MidiSystemKind Kind() const override { return MidiSystemKind::Jack; }
  bool Available() const override { return m_link != nullptr; }
  std::vector<std::string> Ports(bool sources) override;
  bool Connect(bool input, const std::string& name) override;
  void Disconnect(bool input, const std::string& name) override;
  Changes TakeChanges() override;
  void Send(const unsigned char* data, std::size_t size) override;
  void SetDelivering(bool deliver) override { m_delivering.store(deliver); }
  unsigned long long SendsDropped() const override { return m_sendsDropped.load(); }

  // Our ports' full names ("Fretlane:input"), empty while no server answers.
  std::string OwnPort(bool input) const;

 private:
  struct Link;
  // One outgoing message as the ring holds it.
  struct Outgoing {
    unsigned char size;
    unsigned char bytes[15];
  };

  std::unique_ptr<Link> OpenLink();
  void CloseLink(std::unique_ptr<Link> link);
  static int Process(unsigned frames, void* link);
  void Changed();
  void StartWatch();
  void StopWatch();
  void Watch(int stopFd);

  InputCallback m_input;
  void* m_inputData;
  ChangeCallback m_change;
  void* m_changeData;

  std::unique_ptr<Link> m_link;  // the GUI thread's
  std::atomic<bool> m_listsChanged{false};

  // Filled by the worker, emptied by the open client's process callback.
  EventRing<Outgoing, 1024> m_outgoing;
  std::atomic<bool> m_delivering{false};
  std::atomic<unsigned long long> m_sendsDropped{0};

  // The watcher, while no server answers; it hands over the client it
  // opened in m_found.
  StoppableThread m_watcher;
  std::mutex m_foundMutex;
  std::unique_ptr<Link> m_found;
};
