#include "MidiSystem.h"

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

const char kInputClient[] = "RtMidi Input Client";
const char kOutputClient[] = "RtMidi Output Client";
const char kInputPort[] = "RtMidi Input";
const char kOutputPort[] = "RtMidi Output";
const char kMonitorClient[] = "Fretlane";
const char kAlsaSequencer[] = "/dev/snd/seq";

// libjack reports on stderr every server it cannot reach; a missing server
// is told to the user in the window instead.
void Quiet(const char*) {}

// With an error callback installed the library no longer prints its
// warnings or throws its errors: a failure is recorded and checked where
// the call was made.
void RecordError(RtMidiError::Type type, const std::string&, void* failed) {
  if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
    static_cast<std::atomic<bool>*>(failed)->store(true);
}

std::vector<std::string> PortNames(RtMidi& midi) {
  std::vector<std::string> names;
  const unsigned count = midi.getPortCount();
  for (unsigned i = 0; i < count; ++i) {
    std::string name = midi.getPortName(i);
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

// The one port of `after` that is not in `before`, or empty.
std::string NewPort(const std::vector<std::string>& before, const std::vector<std::string>& after,
                    const std::string& shortName) {
  for (const std::string& name : after) {
    if (std::find(before.begin(), before.end(), name) == before.end() &&
        name.find(shortName) != std::string::npos)
      return name;
  }
  return std::string();
}

void Remove(std::vector<std::string>& names, const std::string& name) {
  if (!name.empty()) names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

}  // namespace

MidiSystem::MidiSystem(InputCallback callback, void* userData)
    : m_callback(callback), m_userData(userData) {
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
}

MidiSystem::~MidiSystem() { Close(); }

void MidiSystem::Close() {
  Destroy();
  CloseMonitor();
}

const char* MidiSystem::SystemsTried() { return "No ALSA sequencer and no JACK server found"; }

bool MidiSystem::Create() {
  Close();
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  bool jack = false;
  for (RtMidi::Api api : apis) {
    if (api == RtMidi::UNIX_JACK) {
      jack = true;
    } else if (api == RtMidi::RTMIDI_DUMMY) {
      continue;
    } else if (api == RtMidi::LINUX_ALSA && access(kAlsaSequencer, R_OK | W_OK) != 0) {
      // No sequencer here: skipped without a word, as the library would
      // otherwise print its failure to open it.
      continue;
    } else if (CreateObjects(api)) {
      return true;
    }
  }
  if (!jack) return false;
  // JACK: now if a server answers, or else once one does (see Poll).
  m_api = RtMidi::UNIX_JACK;
  if (OpenMonitor()) CreateObjects(RtMidi::UNIX_JACK);
  return true;
}

bool MidiSystem::CreateObjects(int api) {
  try {
    auto in = std::make_unique<RtMidiIn>(RtMidi::Api(api), kInputClient);
    in->setErrorCallback(&RecordError, &m_failed);
    in->setCallback(m_callback, m_userData);
    in->ignoreTypes(false, true, true);
    auto out = std::make_unique<RtMidiOut>(RtMidi::Api(api), kOutputClient);
    out->setErrorCallback(&RecordError, &m_failed);
    m_in = in.release();
    std::lock_guard<std::mutex> lock(m_sendMutex);
    m_out = out.release();
  } catch (const RtMidiError&) {
    return false;
  }
  m_api = api;
  m_ownInput.clear();
  m_ownOutput.clear();
  return true;
}

// Closes and deletes both port objects. The JACK backend frees its output
// buffer before it stops its process callback, which may still be reading
// it; with the port closed first the callback returns early, so letting a
// few periods pass makes the deletion safe. The output object leaves under
// the send lock and is deleted outside it, as the deletion waits.
void MidiSystem::Destroy() {
  RtMidiOut* out;
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    out = m_out;
    m_out = nullptr;
  }
  if (out) {
    if (out->getCurrentApi() == RtMidi::UNIX_JACK) {
      out->closePort();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    delete out;
  }
  delete m_in;
  m_in = nullptr;
  m_openInput.clear();
  m_openOutput.clear();
}

bool MidiSystem::OpenMonitor() {
  jack_status_t status;
  m_monitor = jack_client_open(kMonitorClient, JackNoStartServer, &status);
  if (!m_monitor) return false;
  m_serverGone = false;
  m_portsChanged = true;
  jack_set_port_registration_callback(
      m_monitor,
      [](jack_port_id_t, int, void* self) {
        static_cast<MidiSystem*>(self)->m_portsChanged = true;
      },
      this);
  jack_set_port_rename_callback(
      m_monitor,
      [](jack_port_id_t, const char*, const char*, void* self) {
        static_cast<MidiSystem*>(self)->m_portsChanged = true;
      },
      this);
  jack_on_shutdown(
      m_monitor, [](void* self) { static_cast<MidiSystem*>(self)->m_serverGone = true; }, this);
  // Only an active client hears of ports; with no process callback it is
  // still never woken for a cycle.
  jack_activate(m_monitor);
  return true;
}

void MidiSystem::CloseMonitor() {
  if (!m_monitor) return;
  jack_client_close(m_monitor);
  m_monitor = nullptr;
}

MidiSystem::Changes MidiSystem::Poll() {
  Changes changes;
  if (m_api != RtMidi::UNIX_JACK) {
    // The ALSA sequencer gives no word of changes here: the caller compares.
    changes.lists = m_in != nullptr;
    return changes;
  }
  if (m_monitor && m_serverGone) {
    Destroy();
    CloseMonitor();
    changes.system = changes.lists = true;
  }
  if (!m_monitor) {
    if (OpenMonitor()) {
      CreateObjects(RtMidi::UNIX_JACK);
      changes.system = changes.lists = true;
    }
    return changes;
  }
  if (m_portsChanged.exchange(false)) changes.lists = true;
  return changes;
}

// The library asks the server for the whole list once per name, which adds
// up to a noticeable pause with many ports; under JACK the list comes from
// our own client in one go, in the library's order.
std::vector<std::string> MidiSystem::List(bool sources) {
  if (!m_monitor) return PortNames(sources ? static_cast<RtMidi&>(*m_in) : *m_out);
  std::vector<std::string> names;
  const char** ports = jack_get_ports(m_monitor, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                      sources ? JackPortIsOutput : JackPortIsInput);
  for (int i = 0; ports && ports[i]; ++i) names.push_back(ports[i]);
  jack_free(ports);
  return names;
}

std::vector<std::string> MidiSystem::Inputs() {
  if (!m_in) return {};
  std::vector<std::string> names = List(true);
  Remove(names, m_ownOutput);
  return names;
}

std::vector<std::string> MidiSystem::Outputs() {
  if (!m_out) return {};
  std::vector<std::string> names = List(false);
  Remove(names, m_ownInput);
  return names;
}

int MidiSystem::Number(bool sources, const std::string& name) {
  const std::vector<std::string> names = List(sources);
  const auto at = std::find(names.begin(), names.end(), name);
  return at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

bool MidiSystem::OpenInput(const std::string& name) { return Open(true, name); }

bool MidiSystem::OpenOutput(const std::string& name) { return Open(false, name); }

bool MidiSystem::Open(bool input, const std::string& name) {
  input ? CloseInput() : CloseOutput();
  if (!m_in || !m_out) return false;
  const int number = Number(input, name);
  if (number < 0) return false;
  const char* const portName = input ? kInputPort : kOutputPort;
  // Our own port shows in the other direction's list once it exists; the
  // one name that appears with it is ours.
  const std::vector<std::string> before = List(!input);
  {
    // The output changes only under the send lock; the input never under
    // it, as closing the input waits for the library's input thread.
    std::unique_lock<std::mutex> lock(m_sendMutex, std::defer_lock);
    if (!input) lock.lock();
    RtMidi& port = input ? static_cast<RtMidi&>(*m_in) : *m_out;
    m_failed = false;
    port.openPort(static_cast<unsigned>(number), portName);
    if (m_failed || !port.isPortOpen()) {
      port.closePort();
      return false;
    }
  }
  std::string& own = input ? m_ownInput : m_ownOutput;
  const std::string found = AwaitNewPort(before, !input, portName);
  if (!found.empty()) own = found;
  if (!ConnectedTo(own, input, name)) {
    input ? CloseInput() : CloseOutput();
    return false;
  }
  (input ? m_openInput : m_openOutput) = name;
  return true;
}

// Our new port, the one port named `shortName` that `List(sources)` shows
// and `before` did not. Another client of the server may see a port a while
// after it was registered (PipeWire's JACK server tells of it only later):
// it is waited for, a little, rather than taken as none, which would leave
// our own port in the lists.
std::string MidiSystem::AwaitNewPort(const std::vector<std::string>& before, bool sources,
                                     const char* shortName) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    std::string found = NewPort(before, List(sources), shortName);
    if (!found.empty() || !m_monitor || std::chrono::steady_clock::now() > deadline) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// JACK connects to whatever the number names by the time it looks, and says
// nothing when it cannot, so the connection is checked by name. Other
// clients see a new connection only from the server's next cycle on: it is
// waited for, a little. When it does not show (a server that stalls), the
// port is taken as open while it is still listed; a port gone meanwhile is
// then reported by the next look at the lists.
bool MidiSystem::ConnectedTo(const std::string& own, bool sources, const std::string& name) {
  if (!m_monitor || own.empty()) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    jack_port_t* port = jack_port_by_name(m_monitor, own.c_str());
    if (port == nullptr) return false;
    if (jack_port_connected_to(port, name.c_str())) return true;
    if (jack_port_connected(port) > 0) return false;  // to another port
    if (std::chrono::steady_clock::now() > deadline) return Number(sources, name) >= 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void MidiSystem::CloseInput() {
  // Closing waits for the library's input thread: no lock of ours is held.
  if (m_in) m_in->closePort();
  m_openInput.clear();
}

void MidiSystem::CloseOutput() {
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (m_out) m_out->closePort();
  }
  m_openOutput.clear();
}

void MidiSystem::Send(const unsigned char* data, std::size_t size) {
  std::lock_guard<std::mutex> lock(m_sendMutex);
  if (m_out && m_out->isPortOpen()) m_out->sendMessage(data, size);
}
