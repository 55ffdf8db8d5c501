#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MidiBackend.h"

// A MIDI system of the test's own, for what the engine decides by itself
// (when the worker wakes, what a full ring or a refused message counts,
// what a stop does, what news does to the open ports): no server, no wire.
// What only the wire shows (bytes on a port, timing, names) stays with the
// real ports of MidiWorld.
class FakeBackend : public MidiBackend {
 public:
  struct Sent {
    AdapterMessage message;
    double time;  // engine clock
  };

  FakeBackend(MidiSystemKind kind, MidiInput input, IMidiNews& news, std::size_t* receivedAtEnd,
              std::function<void(FakeBackend*)> ended = {})
      : m_kind(kind),
        m_input(input),
        m_news(news),
        m_receivedAtEnd(receivedAtEnd),
        m_ended(std::move(ended)) {}
  ~FakeBackend() override {
    if (m_receivedAtEnd) *m_receivedAtEnd = m_received.size();
    if (m_ended) m_ended(this);
  }

  // What the test does as the system.
  // Plays one message into our input port, as the system's input thread.
  void Play(const std::vector<unsigned char>& message) const;
  void SetPorts(Direction direction, std::vector<std::string> names);
  // The system refuses every message from now on (a full queue, say).
  void RefuseSends(bool refuse);
  // The system refuses the next `count` connections asked for (a server
  // that did not answer in time, say).
  void RefuseConnections(int count);
  void Tell(MidiNews::Kind kind) { m_news.OnMidiNews(MidiNews{kind}); }
  void SetAvailable(bool available) { m_available = available; }

  // What the engine did.
  std::vector<Sent> Received() const;
  std::vector<std::string> HexReceived() const;
  // Waits until `count` messages were delivered.
  bool WaitForSent(std::size_t count, double seconds) const;
  std::string Connected(Direction direction) const;
  // How many times a port list was read.
  std::size_t PortReads() const { return m_portReads.load(); }
  // The news the owner said it heard, by kind, in order.
  std::vector<MidiNews::Kind> Heard() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heard;
  }

  MidiSystemKind Kind() const override { return m_kind; }
  bool Available() const override { return m_available; }
  std::vector<std::string> Ports(Direction direction) override;
  bool Connect(Direction direction, const std::string& name) override;
  void Disconnect(Direction direction) override;
  void Heard(const MidiNews& news) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_heard.push_back(news.kind);
  }
  void Send(const AdapterMessage& message) override;

 private:
  static int Index(Direction direction) { return direction == Direction::Input ? 0 : 1; }

  MidiSystemKind m_kind;
  std::atomic<std::size_t> m_portReads{0};
  MidiInput m_input;
  IMidiNews& m_news;
  std::size_t* m_receivedAtEnd;
  std::function<void(FakeBackend*)> m_ended;  // told as it closes
  std::atomic<bool> m_available{true};
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_sent;
  std::vector<std::string> m_ports[2];
  std::string m_connected[2];
  std::vector<Sent> m_received;
  std::vector<MidiNews::Kind> m_heard;
  bool m_refuse = false;
  int m_refuseConnections = 0;
};

// Makes FakeBackends, or none (no system to be had); keeps the last made
// for the test to drive.
class FakeBackends : public MidiBackendFactory {
 public:
  bool Serves(MidiSystemKind system, MidiSystemKind wanted) override {
    return system == Landing(wanted);
  }
  // The system Auto lands on: ALSA unless told otherwise.
  void SetAutoLanding(MidiSystemKind kind) { m_auto = kind; }
  std::unique_ptr<MidiBackend> Make(MidiSystemKind wanted, MidiInput input,
                                    IMidiNews& news) override;

  // The backend made last, while its MidiSystem keeps it; null once it is
  // closed.
  FakeBackend* Last() const { return m_last; }
  // The ports every backend made from now on lists; the one open now lists
  // them at once and tells of the change, as a system does.
  void SetPorts(Direction direction, std::vector<std::string> names);
  // How many messages the last backend closed had received.
  std::size_t ReceivedAtEnd() const { return m_receivedAtEnd; }
  int Made() const { return m_made; }
  void SetNoSystem(bool none) { m_none = none; }

 private:
  MidiSystemKind Landing(MidiSystemKind wanted) const {
    return wanted == MidiSystemKind::Auto ? m_auto : wanted;
  }

  MidiSystemKind m_auto = MidiSystemKind::Alsa;
  FakeBackend* m_last = nullptr;
  std::vector<std::string> m_ports[2];
  std::size_t m_receivedAtEnd = 0;
  int m_made = 0;
  bool m_none = false;
};
