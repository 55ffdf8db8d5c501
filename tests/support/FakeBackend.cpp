/*
 * Plays a MIDI system in memory: keeps the port lists, the connected names and the messages sent,
 * so that a test can read them back or have connections and sends refused. One mutex guards these,
 * and a condition variable wakes a test that waits for messages. The factory hands each backend to
 * its caller, keeps a plain pointer to the last one for the test to drive, and has it cleared by a
 * callback when that backend is destroyed.
 */
#include "FakeBackend.h"

#include <algorithm>

#include "Clock.h"
#include "Hex.h"

void FakeBackend::Play(const std::vector<unsigned char>& message) const {
  // Runs on the caller's thread with the mutex free, so what the input sets off may call back into
  // this backend.
  m_input(message.data(), message.size(), EngineClock());
}

void FakeBackend::SetPorts(Direction direction, std::vector<std::string> names) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_ports[Index(direction)] = std::move(names);
}

void FakeBackend::RefuseConnections(int count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_refuseConnections = count;
}

void FakeBackend::RefuseSends(bool refuse) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_refuse = refuse;
}

std::vector<FakeBackend::Sent> FakeBackend::Received() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_received;
}

std::vector<std::string> FakeBackend::HexReceived() const {
  std::vector<std::string> hex;
  for (const Sent& sent : Received())
    hex.push_back(HexBytes(sent.message.data(), sent.message.size()));
  return hex;
}

bool FakeBackend::WaitForSent(std::size_t count, double seconds) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Counts from the backend's start, not from this call: messages already there count, and it may
  // return at once.
  return m_sent.wait_for(lock, std::chrono::duration<double>(seconds),
                         [&] { return m_received.size() >= count; });
}

std::string FakeBackend::Connected(Direction direction) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_connected[Index(direction)];
}

std::vector<std::string> FakeBackend::Ports(Direction direction) {
  ++m_portReads;
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_available ? m_ports[Index(direction)] : std::vector<std::string>();
}

bool FakeBackend::Connect(Direction direction, const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::vector<std::string>& ports = m_ports[Index(direction)];
  // A name not listed fails before the refusals are counted down. After RefuseConnections(2), two
  // tries at a listed port fail and the third connects.
  if (!m_available || std::find(ports.begin(), ports.end(), name) == ports.end()) return false;
  if (m_refuseConnections > 0) {
    --m_refuseConnections;
    return false;
  }
  m_connected[Index(direction)] = name;
  return true;
}

void FakeBackend::Disconnect(Direction direction) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_connected[Index(direction)].clear();
}

void FakeBackend::Send(const AdapterMessage& message) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A closed gate lets the message go uncounted; a refusal counts it as dropped.
    if (!m_gate.IsOpen()) return;
    if (m_refuse) {
      m_gate.CountDropped();
      return;
    }
    m_received.push_back({message, EngineClock()});
  }
  m_sent.notify_all();
}

std::unique_ptr<MidiBackend> FakeBackends::Make(MidiSystemKind wanted, MidiInput input,
                                                IMidiNews& news) {
  if (m_none) return nullptr;
  auto backend = std::make_unique<FakeBackend>(Landing(wanted), input, news, &m_receivedAtEnd,
                                               [this](FakeBackend* ended) {
                                                 // If a newer backend was made before this one ended,
                                                 // the pointer is already the newer one's and stays.
                                                 if (m_last == ended) m_last = nullptr;
                                               });
  for (Direction direction : {Direction::Input, Direction::Output})
    backend->SetPorts(direction, m_ports[direction == Direction::Input ? 0 : 1]);
  m_last = backend.get();
  ++m_made;
  return backend;
}

void FakeBackends::SetPorts(Direction direction, std::vector<std::string> names) {
  m_ports[direction == Direction::Input ? 0 : 1] = names;
  if (!m_last) return;
  m_last->SetPorts(direction, std::move(names));
  // Told after the new list is in, so whoever reads the ports on this news finds the new names.
  m_last->Tell(MidiNews::Kind::PortsChanged);
}
