#include "MidiPorts.h"

#include <chrono>
#include <thread>

#include "Clock.h"
#include "Hex.h"
#include "Wait.h"

int FindPort(RtMidi& midi, const std::string& part) {
  const unsigned count = midi.getPortCount();
  for (unsigned i = 0; i < count; ++i) {
    if (midi.getPortName(i).find(part) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

namespace {

// Opens the stand-in's port. On a loaded machine a new client's connection
// to a running server now and then fails outright ("JACK server not
// running?", seen in full test runs with two test programs at once); the
// library connects again on each try, so the stand-in tries for a while
// before the test fails. The program's own clients recover by themselves.
template <class Port>
void OpenStandIn(Port& port, const std::string& name) {
  for (int attempt = 1;; ++attempt) {
    try {
      port.openVirtualPort(name);
      return;
    } catch (const RtMidiError&) {
      if (attempt == 30) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

}  // namespace

TestGuitar::TestGuitar(const std::string& client) : m_out(RtMidi::UNIX_JACK, client) {
  OpenStandIn(m_out, "guitar");
}

// The JACK backend frees its buffer before stopping its process callback;
// closing the port first and letting a few periods pass avoids the race.
TestGuitar::~TestGuitar() {
  m_out.closePort();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TestReceiver::TestReceiver(const std::string& client) : m_in(RtMidi::UNIX_JACK, client, 4096) {
  m_in.ignoreTypes(false, true, true);
  m_in.setCallback(&TestReceiver::OnMessage, this);
  OpenStandIn(m_in, "receiver");
}

void TestReceiver::OnMessage(double, std::vector<unsigned char>* message, void* self) {
  auto* receiver = static_cast<TestReceiver*>(self);
  const double now = EngineClock();
  {
    std::lock_guard<std::mutex> lock(receiver->m_mutex);
    receiver->m_messages.push_back(Message{now, *message});
  }
  receiver->m_cond.notify_all();
}

bool TestReceiver::WaitFor(std::size_t count, double seconds) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cond.wait_for(lock, std::chrono::duration<double>(seconds),
                         [&] { return m_messages.size() >= count; });
}

std::size_t TestReceiver::Count() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_messages.size();
}

std::vector<TestReceiver::Message> TestReceiver::Messages() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_messages;
}

std::vector<std::string> TestReceiver::HexMessages() {
  std::vector<std::string> text;
  for (const Message& m : Messages()) text.push_back(Hex(m.bytes));
  return text;
}

void TestReceiver::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_messages.clear();
}

std::string Hex(const std::vector<unsigned char>& bytes) {
  return HexBytes(bytes.data(), bytes.size());
}

#include <jack/jack.h>

std::vector<std::string> JackConnections(const std::string& port) {
  std::vector<std::string> names;
  jack_client_t* client = jack_client_open("connection-reader", JackNoStartServer, nullptr);
  if (!client) return names;
  if (jack_port_t* p = jack_port_by_name(client, port.c_str())) {
    const char** connected = jack_port_get_all_connections(client, p);
    for (int i = 0; connected && connected[i]; ++i) names.push_back(connected[i]);
    jack_free(connected);
  }
  jack_client_close(client);
  return names;
}

::testing::AssertionResult WaitForConnections(const std::string& port,
                                              const std::vector<std::string>& peers) {
  std::string what = port + " connected to ";
  if (peers.empty()) what += "nothing";
  for (std::size_t i = 0; i < peers.size(); ++i) what += (i ? ", " : "") + peers[i];
  return WaitForValue([&] { return JackConnections(port); }, peers, what);
}
