#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "MidiBackend.h"
#include "StoppableThread.h"
#include "SystemWatch.h"

struct _snd_seq;

// MIDI through the ALSA sequencer: one client "Fretlane" with an input port
// and an output port, made once. Choosing a port subscribes ours to it by
// address. An input thread sleeps on the sequencer's descriptor: it hands
// note messages to the input callback and learns from the System Announce
// port (0:1) of ports that start, stop or change. Each note is timed by
// when it reached our port, as the sequencer stamped it with the time of a
// queue of ours, not by when the thread read it. Messages go out directly,
// without waiting: the sequencer is opened in non-blocking mode.
//
// Asked for while the sequencer cannot be opened (its module not loaded
// yet, or the device not ours to open yet), a watch sleeps on /dev and
// /dev/snd and opens the client once the device appears or its rights
// change.
//
// Port names are the ones the lists have always shown for the sequencer,
// "client:port client-number:port-number", so that stored names still match.
class AlsaBackend : public MidiBackend {
 public:
  AlsaBackend(MidiInput input, IMidiNews& news);
  ~AlsaBackend() override;
  AlsaBackend(const AlsaBackend&) = delete;
  AlsaBackend& operator=(const AlsaBackend&) = delete;

  // Whether a sequencer device is there for us to open.
  static bool CanStart();
  // Opens the client and its ports and starts the input thread. With
  // `orWait`, a sequencer that cannot be opened yet is watched for and
  // taken up when it can be, with word of the system coming. False when it
  // is not open and not watched for.
  bool Start(bool orWait);

  MidiSystemKind Kind() const override { return MidiSystemKind::Alsa; }
  bool Available() const override { return m_seq.load() != nullptr; }
  std::vector<std::string> Ports(Direction direction) override;
  bool Connect(Direction direction, const std::string& name) override;
  void Disconnect(Direction direction) override;
  bool Holds(Direction direction) const override;
  void Send(const AdapterMessage& message) override;

 private:
  struct Address {
    int client = -1;
    int port = -1;
  };
  // The address of the listed port named `name` that can send to us
  // (`Input`) or receive from us; client -1 when there is none.
  Address Find(Direction direction, const std::string& name);
  // Makes our client and ports on the open sequencer `seq`, which it then
  // owns, starts the input thread and makes it ours; false (and `seq`
  // closed) when the sequencer refuses.
  bool Adopt(_snd_seq* seq);
  void Read(_snd_seq* seq, int stopFd);

  MidiInput m_input;
  IMidiNews& m_news;

  // Set once, under m_sendMutex, which Send holds; the rest of ours is made
  // before it is set.
  std::atomic<_snd_seq*> m_seq{nullptr};
  std::mutex m_sendMutex;
  int m_client = -1;
  int m_inputPort = -1;
  int m_outputPort = -1;
  // By Direction: the input's source, the output's destination; `taken`
  // once the sequencer told that port (or its client) gone, which a port
  // coming back under the same numbers does not mend. Written on the
  // owner's thread, read by the input thread too, under the mutex.
  mutable std::mutex m_connectedMutex;
  Address m_connected[2];
  bool m_taken[2] = {false, false};
  // Marks the connections to the port `at` (port -1: any port of its
  // client) taken.
  void Ended(Address at);
  // Our queue, which stamps what reaches our input port with its time on
  // arrival; -1 when the sequencer gave us none. It runs while the input is
  // connected.
  int m_queue = -1;
  bool m_queueRunning = false;
  // Starts or stops the queue.
  void RunQueue(bool run);

  StoppableThread m_reader;
  // While the sequencer cannot be opened.
  SystemWatch m_watch;
};
