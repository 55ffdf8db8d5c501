/*
 * Tells the program's own MIDI ports from others by name, and gives tests a guitar to play into
 * them and a receiver for what comes out. The receiver's port callback appends messages under a
 * mutex and wakes waiters; the methods that read or clear the list take the same mutex, so a test
 * may look while messages still arrive. Received builds on this: it waits for a number of
 * messages, then watches that no more follow.
 */
#include "MidiPorts.h"

#include <jack/jack.h>

#include <chrono>

#include "Hex.h"
#include "Wait.h"

bool IsProgramPort(const std::string& name) {
  for (const auto& [client, port] : {std::pair{kProgramInputClient, kProgramInputPort},
                                     std::pair{kProgramOutputClient, kProgramOutputPort}}) {
    const std::string prefix = client;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::size_t at = prefix.size();
    // For a client "abc", both "abc:" and "abc-01:" get through, the second by skipping to its
    // colon, while "abcd:" fails the colon test below.
    if (name.compare(at, 1, "-") == 0) at = name.find(':', at);  // JACK's "-01"
    // The npos test must come first: compare throws when its start lies past the end.
    if (at == std::string::npos || name.compare(at, 1, ":") != 0) continue;
    // The space is part of the ALSA match, so a port "in" takes "in 128:0" but not "input".
    const std::string rest = name.substr(at + 1);
    // JACK: exactly the port; ALSA: the port, then its numbers.
    if (rest == port || rest.compare(0, std::string(port).size() + 1, std::string(port) + " ") == 0)
      return true;
  }
  return false;
}

std::vector<std::string> ProgramPorts() {
  std::vector<std::string> ours;
  for (bool sources : {true, false}) {
    for (const std::string& name : AllPorts(sources)) {
      if (IsProgramPort(name)) ours.push_back(name);
    }
  }
  return ours;
}

std::string ProgramPort(bool input) {
  // Our input receives: it is among the ports that can be sent to.
  for (const std::string& name : AllPorts(!input)) {
    if (IsProgramPort(name)) return name;
  }
  return std::string();
}

TestGuitar::TestGuitar(const std::string& client, const std::string& port, MidiWorld world)
    : m_port(MakePeerPort(client, port, true, {}, world)) {}

TestReceiver::TestReceiver(const std::string& client, const std::string& port, MidiWorld world) {
  // The callback captures this, so the receiver must stay in place while the port can still call
  // it.
  m_port = MakePeerPort(
      client, port, false,
      [this](double time, const unsigned char* bytes, std::size_t size) {
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          m_messages.push_back(Message{time, {bytes, bytes + size}});
        }
        m_cond.notify_all();
      },
      world);
}

bool TestReceiver::WaitFor(std::size_t count, double seconds) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Messages already stored count too, so one that came before the call is not missed; false means
  // the time ran out first.
  return m_cond.wait_for(lock, std::chrono::duration<double>(seconds),
                         [&] { return m_messages.size() >= count; });
}

std::size_t TestReceiver::Count() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_messages.size();
}

std::vector<TestReceiver::Message> TestReceiver::Messages() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A copy, so the caller can walk it unlocked while the callback appends.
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

std::vector<std::string> JackPorts(const std::string& pattern) {
  std::vector<std::string> names;
  jack_client_t* client = OpenTestJackClient(HelperClientName("port-reader"));
  if (!client) return names;
  const char** ports = jack_get_ports(client, pattern.c_str(), nullptr, 0);
  // The array is null when nothing matches; names are copied here, before it is freed.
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
  return WaitForValue([&] { return PortConnections(port); }, peers, what);
}

::testing::AssertionResult WaitForPeersConnected(TestGuitar& guitar, TestReceiver& receiver) {
  ::testing::AssertionResult connected =
      WaitFor([&] { return !guitar.Connections().empty() && !receiver.Connections().empty(); },
              "the guitar and the receiver connected");
  if (!connected)
    connected << " (the guitar's connections: " << guitar.Connections().size()
              << ", the receiver's: " << receiver.Connections().size() << ")";
  return connected;
}

std::vector<std::string> Received(TestReceiver& receiver, std::size_t count, double watch) {
  // EXPECT lets the function go on after a shortfall, so the caller still gets what did arrive.
  EXPECT_TRUE(WaitFor([&] { return receiver.Count() >= count; },
                      std::to_string(count) + " messages at the receiver"))
      << ::testing::PrintToString(receiver.HexMessages());
  // Equality, not "at least": with count 2, a third message during the watch fails here.
  EXPECT_TRUE(HoldsFor([&] { return receiver.Count() == count; }, "no more messages", watch))
      << ::testing::PrintToString(receiver.HexMessages());
  return receiver.HexMessages();
}
