#include "MidiPorts.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "Clock.h"
#include "Hex.h"
#include "Wait.h"

namespace {

// Opens a stand-in's client with one port. On a loaded machine a new
// client's connection to a running server now and then fails outright
// ("JACK server not running?", seen in full test runs with two test programs
// at once): the stand-in tries for a while before the test fails.
jack_client_t* OpenStandIn(const std::string& name, const char* port, unsigned long flags,
                           jack_port_t** registered) {
  for (int attempt = 1;; ++attempt) {
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
    if (client) {
      *registered = jack_port_register(client, port, JACK_DEFAULT_MIDI_TYPE, flags, 0);
      if (*registered) return client;
      jack_client_close(client);
    }
    if (attempt == 30) throw std::runtime_error("cannot open the JACK client " + name);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void Activate(jack_client_t* client, const std::string& name) {
  if (jack_activate(client) != 0) {
    jack_client_close(client);
    throw std::runtime_error("cannot activate the JACK client " + name);
  }
}

}  // namespace

TestGuitar::TestGuitar(const std::string& client) {
  m_client = OpenStandIn(client, "guitar", JackPortIsOutput, &m_port);
  jack_set_process_callback(m_client, &TestGuitar::Process, this);
  Activate(m_client, client);
}

// The port goes with the client, never on its own.
TestGuitar::~TestGuitar() { jack_client_close(m_client); }

void TestGuitar::Send(std::vector<unsigned char> message) {
  std::lock_guard<std::mutex> lock(m_sendMutex);
  for (std::size_t at = 0; at < message.size(); at += sizeof(Piece::bytes)) {
    Piece piece{};
    piece.size = static_cast<unsigned char>(std::min(sizeof piece.bytes, message.size() - at));
    std::memcpy(piece.bytes, message.data() + at, piece.size);
    while (!m_pieces.Push(piece)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int TestGuitar::Process(unsigned frames, void* arg) {
  auto* self = static_cast<TestGuitar*>(arg);
  void* out = jack_port_get_buffer(self->m_port, frames);
  jack_midi_clear_buffer(out);
  bool sent = false;
  self->m_pieces.PopWhile([out, &sent](const Piece& piece) {
    sent = jack_midi_event_write(out, 0, piece.bytes, piece.size) == 0;
    return sent;
  });
  if (sent) {
    // As the program times what it reads: the age of the cycle's first frame
    // on JACK's clock, taken from the engine clock.
    const jack_time_t start =
        jack_frames_to_time(self->m_client, jack_last_frame_time(self->m_client));
    const jack_time_t now = jack_get_time();
    self->m_lastSent = EngineClock() - (start < now ? (now - start) * 1e-6 : 0.0);
  }
  return 0;
}

TestReceiver::TestReceiver(const std::string& client) {
  m_client = OpenStandIn(client, "receiver", JackPortIsInput, &m_port);
  jack_set_process_callback(m_client, &TestReceiver::Process, this);
  Activate(m_client, client);
}

TestReceiver::~TestReceiver() { jack_client_close(m_client); }

// A test's receiver may take a lock and allocate on its realtime thread:
// only the program under test is held to better.
int TestReceiver::Process(unsigned frames, void* arg) {
  auto* self = static_cast<TestReceiver*>(arg);
  void* in = jack_port_get_buffer(self->m_port, frames);
  const uint32_t count = jack_midi_get_event_count(in);
  if (count == 0) return 0;
  const double now = EngineClock();
  {
    std::lock_guard<std::mutex> lock(self->m_mutex);
    for (uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, in, i) != 0) continue;
      self->m_messages.push_back(
          Message{now, std::vector<unsigned char>(event.buffer, event.buffer + event.size)});
    }
  }
  self->m_cond.notify_all();
  return 0;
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

std::vector<std::string> JackPorts(const std::string& pattern) {
  std::vector<std::string> names;
  jack_client_t* client = jack_client_open("port-reader", JackNoStartServer, nullptr);
  if (!client) return names;
  const char** ports = jack_get_ports(client, pattern.c_str(), nullptr, 0);
  for (int i = 0; ports && ports[i]; ++i) names.push_back(ports[i]);
  jack_free(ports);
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
