#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "MidiBackend.h"
#include "StoppableThread.h"

struct _snd_seq;

// MIDI through the ALSA sequencer: one client "Fretlane" with an input port
// and an output port, made once. Choosing a port subscribes ours to it by
// address. An input thread sleeps on the sequencer's descriptor: it hands
// note messages to the input callback and learns from the System Announce
// port (0:1) of ports that start, stop or change. Messages go out directly,
// without waiting: the sequencer is opened in non-blocking mode.
//
// Asked for while the sequencer cannot be opened (its module not loaded
// yet, or the device not ours to open yet), a watcher thread sleeps on
// /dev and /dev/snd and opens the client once the device appears or its
// rights change.
//
// Port names are the ones the lists have always shown for the sequencer,
// "client:port client-number:port-number", so that stored names still match.
class AlsaBackend : public MidiBackend {
 public:
  AlsaBackend(InputCallback input, void* inputData, ChangeCallback change, void* changeData);
  ~AlsaBackend() override;
  AlsaBackend(const AlsaBackend&) = delete;
  AlsaBackend& operator=(const AlsaBackend&) = delete;

  // Whether a sequencer device is there for us to open.
  static bool CanStart();
  // Opens the client and its ports and starts the input thread.
  bool Start();
  // Opens them as soon as the sequencer can be opened, if it cannot be yet:
  // TakeChanges then tells the system came.
  void StartOrWait();

  MidiSystemKind Kind() const override { return MidiSystemKind::Alsa; }
  bool Available() const override { return m_seq != nullptr; }
  std::vector<std::string> Ports(bool sources) override;
  bool Connect(bool input, const std::string& name) override;
  void Disconnect(bool input, const std::string& name) override;
  Changes TakeChanges() override;
  void Send(const unsigned char* data, std::size_t size) override;
  void SetDelivering(bool deliver) override { m_delivering.store(deliver); }
  unsigned long long SendsDropped() const override { return m_sendsDropped.load(); }

  // Our client's number.
  int ClientId() const { return m_client; }

 private:
  struct Address {
    int client = -1;
    int port = -1;
  };
  // The address of the listed port named `name` that can send to us
  // (`sources`) or receive from us; client -1 when there is none.
  Address Find(bool sources, const std::string& name);
  // Makes our client and ports on the open sequencer `seq`, which it then
  // owns, and starts the input thread; false (and `seq` closed) when the
  // sequencer refuses.
  bool Adopt(_snd_seq* seq);
  void Read(int stopFd);
  void Watch(int stopFd);

  InputCallback m_input;
  void* m_inputData;
  ChangeCallback m_change;
  void* m_changeData;

  _snd_seq* m_seq = nullptr;
  int m_client = -1;
  int m_inputPort = -1;
  int m_outputPort = -1;
  Address m_connected[2];  // [1] the input's source, [0] the output's destination

  std::atomic<bool> m_listsChanged{false};
  std::atomic<bool> m_delivering{false};
  std::atomic<unsigned long long> m_sendsDropped{0};
  StoppableThread m_reader;

  // The watcher, while the sequencer cannot be opened; it hands over the
  // sequencer it opened in m_found.
  StoppableThread m_watcher;
  std::mutex m_foundMutex;
  _snd_seq* m_found = nullptr;
};
