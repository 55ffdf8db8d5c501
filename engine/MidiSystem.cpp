/*
 * Keeps one MIDI client open, on the ALSA sequencer or on JACK, and passes port requests and
 * outgoing messages to it. Create closes the old backend before it starts a new one; Open
 * remembers the connected port's name for its direction, and TakeChanges forgets both names when
 * the system goes away or returns. The mutex guards the backend pointer against Send on the
 * worker, while GUI-thread calls read it unlocked, since that thread alone replaces it.
 */
#include "MidiSystem.h"

#include "AlsaBackend.h"
#include "JackBackend.h"

MidiSystem::MidiSystem(InputCallback input, void* inputData, ChangeCallback change,
                       void* changeData)
    : m_input(input), m_inputData(inputData), m_change(change), m_changeData(changeData) {}

MidiSystem::~MidiSystem() { Close(); }

void MidiSystem::OnChange(void* self) {
  auto* system = static_cast<MidiSystem*>(self);
  // The exchange lets one caller through when several threads report at once; the rest stay silent
  // until the flag is cleared.
  if (system->m_change && !system->m_changePending.exchange(true))
    system->m_change(system->m_changeData);
}

bool MidiSystem::Create(MidiSystemKind wanted) {
  Close();
  m_wanted = wanted;
  std::unique_ptr<MidiBackend> backend;
  if (wanted != MidiSystemKind::Jack &&
      (AlsaBackend::CanStart() || wanted == MidiSystemKind::Alsa)) {
    // Asked for by name, the sequencer stays our system even when it cannot
    // be opened: the lists are then empty and the status line says why.
    auto alsa = std::make_unique<AlsaBackend>(m_input, m_inputData, &MidiSystem::OnChange, this);
    // Under Auto a failed Start leaves backend null, so the JACK branch below takes over.
    if (alsa->Start() || wanted == MidiSystemKind::Alsa) backend = std::move(alsa);
  }
  if (!backend) {
    // JACK: now if a server answers, or else once one does.
    auto jack = std::make_unique<JackBackend>(m_input, m_inputData, &MidiSystem::OnChange, this);
    jack->Start();
    backend = std::move(jack);
  }
  m_changePending = false;
  std::lock_guard<std::mutex> lock(m_backendMutex);
  m_backend = std::move(backend);
  return true;
}

bool MidiSystem::Choose(MidiSystemKind wanted) {
  MidiSystemKind landing = wanted;
  if (wanted == MidiSystemKind::Auto)
    landing = AlsaBackend::CanStart() ? MidiSystemKind::Alsa : MidiSystemKind::Jack;
  // Going from Alsa to Auto while ALSA can start lands on Alsa again: just the wish is recorded
  // and the connections survive.
  if (m_backend && m_backend->Kind() == landing) {
    m_wanted = wanted;
    return false;
  }
  Create(wanted);
  return true;
}

void MidiSystem::Close() {
  std::unique_ptr<MidiBackend> backend;
  {
    std::lock_guard<std::mutex> lock(m_backendMutex);
    // Counted under the same lock that gives up the pointer, so a total read meanwhile neither
    // misses nor doubles these: 3 before plus 2 here stays 5.
    if (m_backend) m_sendsDroppedBefore += m_backend->SendsDropped();
    backend = std::move(m_backend);
  }
  // Closing waits for the system's threads: outside the lock.
  backend.reset();
  m_openInput.clear();
  m_openOutput.clear();
}

bool MidiSystem::Available() const { return m_backend && m_backend->Available(); }

MidiSystemKind MidiSystem::Current() const {
  return m_backend ? m_backend->Kind() : MidiSystemKind::Auto;
}

std::vector<std::string> MidiSystem::Inputs() {
  return m_backend ? m_backend->Ports(true) : std::vector<std::string>();
}

std::vector<std::string> MidiSystem::Outputs() {
  return m_backend ? m_backend->Ports(false) : std::vector<std::string>();
}

bool MidiSystem::OpenInput(const std::string& name) { return Open(true, name); }

bool MidiSystem::OpenOutput(const std::string& name) { return Open(false, name); }

bool MidiSystem::Open(bool input, const std::string& name) {
  // The port already chosen stays connected, with nothing lost meanwhile.
  if (name.empty() || name != (input ? m_openInput : m_openOutput))
    input ? CloseInput() : CloseOutput();
  if (!m_backend || !m_backend->Connect(input, name)) return false;
  if (input) {
    m_openInput = name;
  } else {
    m_openOutput = name;
    m_backend->SetDelivering(true);
  }
  return true;
}

void MidiSystem::CloseInput() {
  if (m_backend) m_backend->Disconnect(true, m_openInput);
  m_openInput.clear();
}

void MidiSystem::CloseOutput() {
  if (m_backend) {
    // Delivery stops before the port goes, so messages sent in between are dropped, not queued for
    // no one.
    m_backend->SetDelivering(false);
    m_backend->Disconnect(false, m_openOutput);
  }
  m_openOutput.clear();
}

MidiSystem::Changes MidiSystem::TakeChanges() {
  // Cleared before the backend is asked: a change arriving during the call is then announced anew
  // instead of being lost.
  m_changePending = false;
  if (!m_backend) return Changes();
  const Changes changes = m_backend->TakeChanges();
  if (changes.system) {
    m_backend->SetDelivering(false);
    m_openInput.clear();
    m_openOutput.clear();
  }
  return changes;
}

void MidiSystem::Send(const unsigned char* data, std::size_t size) {
  // Held through the call, so Close cannot take the backend away and destroy it while a message is
  // being queued.
  std::lock_guard<std::mutex> lock(m_backendMutex);
  if (m_backend) m_backend->Send(data, size);
}

unsigned long long MidiSystem::SendsDropped() const {
  std::lock_guard<std::mutex> lock(m_backendMutex);
  return m_sendsDroppedBefore + (m_backend ? m_backend->SendsDropped() : 0);
}
