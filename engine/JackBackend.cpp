#include "JackBackend.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Clock.h"
#include "JackCycleTimes.h"
#include "MidiStream.h"

namespace {

const char kClientName[] = "Fretlane";
const char kInputPort[] = "input";
const char kOutputPort[] = "output";

// After word of a new socket, the server may not take clients yet: the
// client is tried again after these many milliseconds, and then every
// kServerRetryMs for as long as a server listens on its socket.
const int kRetryMs[] = {50, 100, 200, 400, 800, 1600};
constexpr int kServerRetryMs = 2000;

// How long a connection just made may take to show in the server's graph:
// a message sent before it shows would go nowhere.
constexpr auto kConnectionShows = std::chrono::seconds(2);

// libjack reports on stderr every server it cannot reach; a missing server
// is told to the user in the window instead.
void Quiet(const char*) {}

// The folders where servers make their sockets, and how the sockets' names
// begin: jackd's in /dev/shm, PipeWire's in the user's runtime folder.
struct SocketFolder {
  std::string path;
  std::string prefix;
};

std::vector<SocketFolder> SocketFolders() {
  // jackd's socket is "jack_<server>_<uid>_0", for the server libjack opens
  // (JACK_DEFAULT_SERVER or "default"). Every JACK client makes a socket of
  // its own there too, "jack_<client>_...": ours among them, which must not
  // wake the watcher.
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  std::vector<SocketFolder> folders{
      {"/dev/shm", std::string("jack_") + (server && *server ? server : "default") + "_"}};
  // PipeWire's socket is PIPEWIRE_REMOTE when that names one, or else
  // "pipewire-0".
  std::string prefix = "pipewire-";
  if (const char* remote = std::getenv("PIPEWIRE_REMOTE"); remote && *remote) {
    prefix = remote;
    prefix.erase(0, prefix.rfind('/') + 1);
  }
  for (const char* variable : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR"}) {
    const char* dir = std::getenv(variable);
    if (dir && *dir) {
      folders.push_back({dir, prefix});
      break;
    }
  }
  return folders;
}

// Whether a server listens on a socket in one of the folders. A socket left
// by a server that was killed refuses; a server too busy to take the
// connection at once (its queue full, or stopped) still counts.
bool ServerListens(const std::vector<SocketFolder>& folders) {
  for (const SocketFolder& folder : folders) {
    DIR* dir = opendir(folder.path.c_str());
    if (!dir) continue;
    bool listens = false;
    while (dirent* entry = readdir(dir)) {
      if (std::strncmp(entry->d_name, folder.prefix.c_str(), folder.prefix.size()) != 0) continue;
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = folder.path + "/" + entry->d_name;
      if (path.size() >= sizeof address.sun_path) continue;
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) continue;
      const int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      listens = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
      close(fd);
      if (listens) break;
    }
    closedir(dir);
    if (listens) return true;
  }
  return false;
}

}  // namespace

int JackRetryDelayMs(int failedTries, bool serverListens) {
  const int quickTries = sizeof kRetryMs / sizeof kRetryMs[0];
  if (failedTries < 1) return 0;
  if (failedTries <= quickTries) return kRetryMs[failedTries - 1];
  return serverListens ? kServerRetryMs : -1;
}

// One open client and its two ports.
struct JackBackend::Link {
  JackBackend* owner = nullptr;
  jack_client_t* client = nullptr;
  jack_port_t* input = nullptr;
  jack_port_t* output = nullptr;
  MidiStream stream;              // the process callback's own
  double lastTime = 0;            // the time given to the last message read
  std::atomic<bool> gone{false};  // the server shut down under it

  // PipeWire's libjack tells a port's end before it takes the port out of
  // what jack_get_ports lists: a list read at once on that word would
  // still hold the port, and no later word would come to mend it. The
  // ports told gone are therefore left out of the lists until a port of
  // that name is registered again.
  std::mutex endedMutex;
  std::set<std::string> ended;

  void PortRegistered(jack_port_id_t id, bool registered) {
    jack_port_t* port = jack_port_by_id(client, id);
    const char* name = port ? jack_port_name(port) : nullptr;
    if (name) {
      std::lock_guard<std::mutex> lock(endedMutex);
      if (registered) {
        ended.erase(name);
      } else {
        ended.insert(name);
      }
    }
    owner->Changed();
  }
  void PortRenamed(const char* name) {
    {
      std::lock_guard<std::mutex> lock(endedMutex);
      ended.erase(name);
    }
    owner->Changed();
  }
  bool Ended(const char* name) {
    std::lock_guard<std::mutex> lock(endedMutex);
    return ended.count(name) > 0;
  }
};

JackBackend::JackBackend(InputCallback input, void* inputData, ChangeCallback change,
                         void* changeData)
    : m_input(input), m_inputData(inputData), m_change(change), m_changeData(changeData) {
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
}

JackBackend::~JackBackend() {
  StopWatch();
  CloseLink(std::move(m_link));
  CloseLink(std::move(m_found));
}

void JackBackend::Start() {
  m_link = OpenLink();
  if (!m_link) StartWatch();
}

void JackBackend::Changed() {
  m_listsChanged.store(true);
  if (m_change) m_change(m_changeData);
}

// A client of our name whose ports are named as ours would make every
// connection by name ambiguous. jackd gives a second client of one name
// another name itself; PipeWire's server does not, so a name already in use
// is passed over here as jackd would ("Fretlane-01", ...).
static jack_client_t* OpenUniqueClient() {
  for (int n = 0; n < 100; ++n) {
    char name[32];
    if (n == 0) {
      std::snprintf(name, sizeof name, "%s", kClientName);
    } else {
      std::snprintf(name, sizeof name, "%s-%02d", kClientName, n);
    }
    jack_status_t status;
    jack_client_t* client = jack_client_open(name, JackNoStartServer, &status);
    if (!client) return nullptr;
    const std::string prefix = std::string(jack_get_client_name(client)) + ":";
    if (!jack_port_by_name(client, (prefix + kInputPort).c_str()) &&
        !jack_port_by_name(client, (prefix + kOutputPort).c_str()))
      return client;
    jack_client_close(client);
  }
  return nullptr;
}

std::unique_ptr<JackBackend::Link> JackBackend::OpenLink() {
  jack_client_t* client = OpenUniqueClient();
  if (!client) return nullptr;
  auto link = std::make_unique<Link>();
  link->owner = this;
  link->client = client;
  link->input = jack_port_register(client, kInputPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  link->output =
      jack_port_register(client, kOutputPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  Link* raw = link.get();
  jack_set_process_callback(client, &JackBackend::Process, raw);
  jack_set_port_registration_callback(
      client,
      [](jack_port_id_t id, int registered, void* l) {
        static_cast<Link*>(l)->PortRegistered(id, registered != 0);
      },
      raw);
  jack_set_port_rename_callback(
      client,
      [](jack_port_id_t, const char*, const char* name, void* l) {
        static_cast<Link*>(l)->PortRenamed(name);
      },
      raw);
  jack_on_info_shutdown(
      client,
      [](jack_status_t, const char*, void* l) {
        auto* self = static_cast<Link*>(l);
        self->gone.store(true);
        self->owner->Changed();
      },
      raw);
  if (!link->input || !link->output || jack_activate(client) != 0) {
    jack_client_close(client);
    return nullptr;
  }
  return link;
}

void JackBackend::CloseLink(std::unique_ptr<Link> link) {
  // Closing waits for the process callback to return; the ports go with
  // the client, never one by one.
  if (link) jack_client_close(link->client);
}

int JackBackend::Process(unsigned frames, void* arg) {
  auto* link = static_cast<Link*>(arg);
  JackBackend& self = *link->owner;

  void* in = jack_port_get_buffer(link->input, frames);
  const uint32_t count = jack_midi_get_event_count(in);
  if (count > 0) {
    // Each message is timed by its own frame: a cycle run late, as a loaded
    // machine makes it, must not bring two notes closer together than they
    // were played, or the later would make a ghost of the earlier. The
    // cycle's timing is read after its messages are seen, so a note is
    // never timed before the cycle it came in.
    CycleTimes cycle{};
    const bool timed = ReadCycleTimes(link->client, frames, &cycle);
    const double readAt = timed ? cycle.engineNow : EngineClock();
    for (uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, in, i) != 0) continue;
      const double time = timed ? FrameTime(cycle, event.time) : readAt;
      // Messages that share a frame (an interface or a bridge may put a
      // whole period's input on its first frame) still follow one another:
      // a note played again on its string right after a ghost must come
      // later than the ghost, or the ghost would be played.
      link->stream.Feed(event.buffer, event.size,
                        [&self, link, time](const unsigned char* message, std::size_t size) {
                          link->lastTime = time > link->lastTime
                                               ? time
                                               : std::nextafter(link->lastTime, HUGE_VAL);
                          self.m_input(message, size, link->lastTime, self.m_inputData);
                        });
    }
  }

  // Everything queued goes out at the start of this period; what does not
  // fit in the buffer stays queued for the next one.
  void* out = jack_port_get_buffer(link->output, frames);
  jack_midi_clear_buffer(out);
  const bool deliver = self.m_delivering.load(std::memory_order_relaxed);
  self.m_outgoing.PopWhile([&](const Outgoing& message) {
    return !deliver || jack_midi_event_write(out, 0, message.bytes, message.size) == 0;
  });
  return 0;
}

void JackBackend::Send(const unsigned char* data, std::size_t size) {
  if (!m_delivering.load(std::memory_order_relaxed)) return;
  Outgoing message{};
  if (size == 0 || size > sizeof message.bytes) {
    m_sendsDropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  message.size = static_cast<unsigned char>(size);
  std::memcpy(message.bytes, data, size);
  if (!m_outgoing.Push(message)) m_sendsDropped.fetch_add(1, std::memory_order_relaxed);
}

std::string JackBackend::OwnPort(bool input) const {
  if (!m_link) return std::string();
  return jack_port_name(input ? m_link->input : m_link->output);
}

std::vector<std::string> JackBackend::Ports(bool sources) {
  std::vector<std::string> names;
  if (!m_link) return names;
  jack_client_t* client = m_link->client;
  const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                      sources ? JackPortIsOutput : JackPortIsInput);
  for (int i = 0; ports && ports[i]; ++i) {
    jack_port_t* port = jack_port_by_name(client, ports[i]);
    if (port && !jack_port_is_mine(client, port) && !m_link->Ended(ports[i]))
      names.push_back(ports[i]);
  }
  jack_free(ports);
  return names;
}

bool JackBackend::Connect(bool input, const std::string& name) {
  if (!m_link) return false;
  jack_client_t* client = m_link->client;
  jack_port_t* other = jack_port_by_name(client, name.c_str());
  if (!other || jack_port_is_mine(client, other)) return false;
  if (!(jack_port_flags(other) & (input ? JackPortIsOutput : JackPortIsInput)) ||
      std::strcmp(jack_port_type(other), JACK_DEFAULT_MIDI_TYPE) != 0)
    return false;
  jack_port_t* own = input ? m_link->input : m_link->output;
  const std::string ownName = jack_port_name(own);
  const int result = input ? jack_connect(client, name.c_str(), ownName.c_str())
                           : jack_connect(client, ownName.c_str(), name.c_str());
  if (result != 0 && result != EEXIST) return false;
  // The server takes the new graph at its next cycle; until then what is
  // sent would not reach the port. A server that stalls is given a while.
  const auto until = std::chrono::steady_clock::now() + kConnectionShows;
  while (!jack_port_connected_to(own, name.c_str())) {
    if (m_link->gone || std::chrono::steady_clock::now() > until) break;
    usleep(1000);
  }
  return true;
}

void JackBackend::Disconnect(bool input, const std::string& name) {
  if (!m_link || name.empty()) return;
  const std::string own = jack_port_name(input ? m_link->input : m_link->output);
  if (input) {
    jack_disconnect(m_link->client, name.c_str(), own.c_str());
  } else {
    jack_disconnect(m_link->client, own.c_str(), name.c_str());
  }
}

MidiBackend::Changes JackBackend::TakeChanges() {
  Changes changes;
  changes.lists = m_listsChanged.exchange(false);
  if (m_link && m_link->gone.load()) {
    CloseLink(std::move(m_link));
    changes.system = changes.lists = true;
    StartWatch();
  }
  if (!m_link) {
    std::unique_ptr<Link> found;
    {
      std::lock_guard<std::mutex> lock(m_foundMutex);
      found = std::move(m_found);
    }
    if (found) {
      StopWatch();  // it ends once it has handed the client over
      m_link = std::move(found);
      changes.system = changes.lists = true;
    }
  }
  return changes;
}

void JackBackend::StartWatch() {
  m_watcher.Start([this](int stopFd) { Watch(stopFd); });
}

void JackBackend::StopWatch() { m_watcher.Stop(); }

// Sleeps until a server may have started: a socket made in one of the
// folders, then tries the client, a few times over a few seconds if the
// server is not ready yet, and every two seconds for as long as a server
// listens but takes no client (its tables full, say). With no server
// listening it never wakes.
void JackBackend::Watch(int stopFd) {
  const std::vector<SocketFolder> folders = SocketFolders();
  const int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  std::vector<int> watches;
  for (const SocketFolder& folder : folders) {
    watches.push_back(notify < 0 ? -1
                                 : inotify_add_watch(notify, folder.path.c_str(),
                                                     IN_CREATE | IN_MOVED_TO | IN_ONLYDIR));
  }
  // The first try is made at once: it finds a server that came back before
  // the watch was set. Each later try is due at a fixed time, since other
  // files made in the folders (other clients' sockets, say) wake the poll
  // but must not put it off.
  using Clock = std::chrono::steady_clock;
  int failedTries = 0;
  bool tryDue = true;
  Clock::time_point due = Clock::now();
  for (;;) {
    int timeout = -1;
    if (tryDue) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
      timeout = left > 0 ? int(left) : 0;
    }
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {notify, POLLIN, 0}};
    const int ready = poll(fds, notify < 0 ? 1 : 2, timeout);
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents) break;
    bool attempt = tryDue && Clock::now() >= due;
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      ForEachNotification(notify, [&](const inotify_event& event) {
        for (std::size_t i = 0; i < folders.size(); ++i) {
          if (event.wd == watches[i] && event.len > 0 &&
              std::strncmp(event.name, folders[i].prefix.c_str(), folders[i].prefix.size()) == 0) {
            attempt = true;
            failedTries = 0;
          }
        }
      });
    }
    if (!attempt) continue;
    if (std::unique_ptr<Link> link = OpenLink()) {
      {
        std::lock_guard<std::mutex> lock(m_foundMutex);
        m_found = std::move(link);
      }
      Changed();
      break;
    }
    // The folders are looked at only once the quick tries are spent.
    ++failedTries;
    int delay = JackRetryDelayMs(failedTries, false);
    if (delay < 0 && ServerListens(folders)) delay = JackRetryDelayMs(failedTries, true);
    tryDue = delay >= 0;
    due = Clock::now() + std::chrono::milliseconds(delay);
  }
  if (notify >= 0) close(notify);
}
