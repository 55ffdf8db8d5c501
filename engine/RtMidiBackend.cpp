#include "RtMidiBackend.h"

#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <algorithm>

#include "Clock.h"

namespace {

const char kInputClient[] = "RtMidi Input Client";
const char kOutputClient[] = "RtMidi Output Client";
const char kInputPort[] = "RtMidi Input";
const char kOutputPort[] = "RtMidi Output";
const char kAlsaSequencer[] = "/dev/snd/seq";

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

}  // namespace

RtMidiBackend::RtMidiBackend(InputCallback input, void* inputData)
    : m_input(input), m_inputData(inputData) {}

RtMidiBackend::~RtMidiBackend() {
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    m_out.reset();
  }
  m_in.reset();
}

bool RtMidiBackend::CanStart() {
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  return std::find(apis.begin(), apis.end(), RtMidi::LINUX_ALSA) != apis.end() &&
         access(kAlsaSequencer, R_OK | W_OK) == 0;
}

bool RtMidiBackend::Start() {
  try {
    auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kInputClient);
    in->setErrorCallback(&RecordError, &m_failed);
    in->setCallback(
        [](double, std::vector<unsigned char>* message, void* self) {
          auto* backend = static_cast<RtMidiBackend*>(self);
          if (message && !message->empty())
            backend->m_input(message->data(), message->size(), EngineClock(), backend->m_inputData);
        },
        this);
    // Only channel messages are wanted: SysEx, timing and active sensing
    // are dropped by the library.
    in->ignoreTypes(true, true, true);
    auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kOutputClient);
    out->setErrorCallback(&RecordError, &m_failed);
    m_in = std::move(in);
    std::lock_guard<std::mutex> lock(m_sendMutex);
    m_out = std::move(out);
  } catch (const RtMidiError&) {
    return false;
  }
  return true;
}

std::vector<std::string> RtMidiBackend::Ports(bool sources) {
  if (!m_in || !m_out) return {};
  std::vector<std::string> names = PortNames(sources ? static_cast<RtMidi&>(*m_in) : *m_out);
  const std::string& own = sources ? m_ownOutput : m_ownInput;
  if (!own.empty()) names.erase(std::remove(names.begin(), names.end(), own), names.end());
  return names;
}

bool RtMidiBackend::Connect(bool input, const std::string& name) {
  if (!m_in || !m_out) return false;
  RtMidi& port = input ? static_cast<RtMidi&>(*m_in) : *m_out;
  const std::vector<std::string> names = PortNames(port);
  const auto at = std::find(names.begin(), names.end(), name);
  if (at == names.end()) return false;
  const char* const portName = input ? kInputPort : kOutputPort;
  // Our own port shows in the other direction's list once it exists; the
  // one name that appears with it is ours.
  RtMidi& other = input ? static_cast<RtMidi&>(*m_out) : *m_in;
  const std::vector<std::string> before = PortNames(other);
  {
    std::unique_lock<std::mutex> lock(m_sendMutex, std::defer_lock);
    if (!input) lock.lock();
    m_failed = false;
    port.openPort(static_cast<unsigned>(at - names.begin()), portName);
    if (m_failed || !port.isPortOpen()) {
      port.closePort();
      return false;
    }
  }
  const std::string found = NewPort(before, PortNames(other), portName);
  if (!found.empty()) (input ? m_ownInput : m_ownOutput) = found;
  return true;
}

void RtMidiBackend::Disconnect(bool input, const std::string&) {
  if (input) {
    // Closing waits for the library's input thread: no lock of ours is held.
    if (m_in) m_in->closePort();
    return;
  }
  std::lock_guard<std::mutex> lock(m_sendMutex);
  if (m_out) m_out->closePort();
}

MidiBackend::Changes RtMidiBackend::TakeChanges() {
  Changes changes;
  changes.lists = m_in != nullptr;
  return changes;
}

void RtMidiBackend::Send(const unsigned char* data, std::size_t size) {
  std::lock_guard<std::mutex> lock(m_sendMutex);
  if (m_out && m_out->isPortOpen()) m_out->sendMessage(data, size);
}
