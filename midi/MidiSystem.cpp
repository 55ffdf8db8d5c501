/*
 * Runs one backend at a time and remembers, per direction, the port name and the epoch it was
 * connected in. The owner's thread opens and closes clients and ports, while the worker enters
 * only through Send, kept apart by the mutex. News comes back through ClientNews, which moves the
 * epoch on when the system goes or returns; that alone outdates the remembered connections, so
 * news threads never write m_opened.
 */
#include "MidiSystem.h"

#include <cerrno>

MidiSystem::MidiSystem(MidiInput input, IMidiNews* news, MidiBackendFactory& factory)
    : m_input(input), m_news(news), m_factory(factory) {}

MidiSystem::~MidiSystem() { Close(); }

void MidiSystem::ClientNews::OnMidiNews(const MidiNews& news) {
  MidiNews stamped = news;
  stamped.client = m_client;
  // Late news of a closed client must not outdate its successor's connections. The epoch moves
  // before the news is passed on, so a listener that asks OpenName already finds the connection
  // gone.
  if (news.kind != MidiNews::Kind::PortsChanged && m_client == m_system.m_client.load())
    m_system.m_epoch.fetch_add(1);
  if (m_system.m_news) m_system.m_news->OnMidiNews(stamped);
}

bool MidiSystem::Create(MidiSystemKind wanted) {
  Close();
  m_wanted = wanted;
  // Numbered before Make, so that news told while the backend is still being made counts as the
  // current client's.
  const unsigned client = m_client.fetch_add(1) + 1;
  auto news = std::make_unique<ClientNews>(*this, client);
  errno = 0;
  std::unique_ptr<MidiBackend> backend = m_factory.Make(wanted, m_input, *news);
  m_failure = backend ? 0 : errno;
  std::lock_guard<std::mutex> lock(m_backendMutex);
  m_backend = std::move(backend);
  m_clientNews = std::move(news);
  return m_backend != nullptr;
}

bool MidiSystem::Choose(MidiSystemKind wanted) {
  if (m_backend && m_factory.Serves(m_backend->Kind(), wanted)) {
    m_wanted = wanted;
    return false;
  }
  Create(wanted);
  return true;
}

void MidiSystem::Close() {
  std::unique_ptr<MidiBackend> backend;
  std::unique_ptr<ClientNews> news;
  {
    std::lock_guard<std::mutex> lock(m_backendMutex);
    // Added in the same locked step as the move: with 3 dropped earlier and 2 by this backend,
    // SendsDropped reads 3 + 2 before and 5 + 0 after.
    if (m_backend) m_sendsDroppedBefore += m_backend->SendsDropped();
    backend = std::move(m_backend);
    news = std::move(m_clientNews);
  }
  // Closing waits for the system's threads: outside the lock, and before
  // what they tell their news through goes.
  backend.reset();
  news.reset();
  // Closing leaves the epoch as it is, so an entry kept here could pass for a connection of the
  // next client.
  for (Opened& opened : m_opened) opened = Opened();
}

void MidiSystem::Heard(const MidiNews& news) {
  if (m_backend && news.client == m_client.load()) m_backend->Heard(news);
}

bool MidiSystem::Available() const { return m_backend && m_backend->Available(); }

bool MidiSystem::Held() const { return m_backend && m_backend->Held(); }

std::optional<MidiSystemKind> MidiSystem::Current() const {
  if (!m_backend) return std::nullopt;
  return m_backend->Kind();
}

std::vector<std::string> MidiSystem::Ports(Direction direction) {
  return m_backend ? m_backend->Ports(direction) : std::vector<std::string>();
}

std::string MidiSystem::OpenName(Direction direction) const {
  const Opened& opened = m_opened[Index(direction)];
  const bool holds = opened.epoch == m_epoch.load() && m_backend && m_backend->Holds(direction);
  return holds ? opened.name : std::string();
}

bool MidiSystem::Open(Direction direction, const std::string& name) {
  // The port already chosen stays connected, with nothing lost meanwhile.
  if (name.empty() || name != OpenName(direction)) Disconnect(direction);
  // Read before connecting: news that comes meanwhile makes it out of date.
  const unsigned epoch = m_epoch.load();
  if (!m_backend || !m_backend->Connect(direction, name)) return false;
  // If the epoch was 4 and the system went away during Connect, 4 is stored against 5 and OpenName
  // returns empty.
  m_opened[Index(direction)] = {name, epoch};
  if (direction == Direction::Output) m_backend->SetDelivering(true);
  return true;
}

void MidiSystem::Disconnect(Direction direction) {
  Opened& opened = m_opened[Index(direction)];
  if (m_backend) {
    // Shut first, so that the worker's messages stop before the port goes.
    if (direction == Direction::Output) m_backend->SetDelivering(false);
    m_backend->Disconnect(direction);
  }
  opened = Opened();
}

void MidiSystem::Send(const AdapterMessage& message) {
  std::lock_guard<std::mutex> lock(m_backendMutex);
  if (m_backend) m_backend->Send(message);
}

unsigned long long MidiSystem::SendsDropped() const {
  std::lock_guard<std::mutex> lock(m_backendMutex);
  return m_sendsDroppedBefore + (m_backend ? m_backend->SendsDropped() : 0);
}
