#include "JackBackend.h"

#include <dirent.h>
#include <errno.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Clock.h"
#include "EndedPorts.h"
#include "JackCycleTimes.h"
#include "MidiStream.h"
#include "PortWatch.h"

namespace {

const char kClientName[] = "Fretlane";
const char kInputPort[] = "input";
const char kOutputPort[] = "output";

// After word of a new socket, the server may not take clients yet: the
// client is tried again after these many milliseconds, and then every
// kServerRetryMs for as long as a server listens on its socket.
const int kRetryMs[] = {50, 100, 200, 400, 800, 1600};
constexpr int kServerRetryMs = 2000;

// How long a connection just made may take to be told by the server: a
// message sent before the graph holds it would go nowhere.
constexpr auto kConnectionShows = std::chrono::milliseconds(1500);
// How long the window waits for a server's answer to a connection or to
// our client's closing; a server stopped longer holds only the calls.
constexpr auto kServerAnswers = std::chrono::seconds(2);

// Clients whose close a stopped server held, left to close by themselves,
// and not closed yet.
std::atomic<int> g_leftOpen{0};

// libjack reports on stderr every server it cannot reach; a missing server
// is told to the user in the window instead.
void Quiet(const char*) {}

// The folders where servers make their sockets, and how the sockets' names
// begin: jackd's in /dev/shm, PipeWire's in the user's runtime folder.
using SocketFolder = SystemWatch::Folder;

std::vector<SocketFolder> SocketFolders() {
  // jackd's socket is "jack_<server>_<uid>_0", for the server libjack opens
  // (JACK_DEFAULT_SERVER or "default"). Every JACK client makes a socket of
  // its own there too, "jack_<client>_...": ours among them, which must not
  // wake the watcher.
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  std::vector<SocketFolder> folders{
      {"/dev/shm", std::string("jack_") + (server && *server ? server : "default") + "_", false,
       0}};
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
      folders.push_back({dir, prefix, false, 0});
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

// One open client and its two ports. Closing it waits for the process
// callback to return, and the ports go with the client, never one by one.
struct JackBackend::Link {
  JackBackend* owner = nullptr;
  jack_client_t* client = nullptr;
  jack_port_t* input = nullptr;
  jack_port_t* output = nullptr;
  MidiStream stream;              // the process callback's own
  double lastTime = 0;            // the time given to the last message read
  std::atomic<bool> gone{false};  // the server shut down under it

  // A client whose closing a stopped server holds is left to close by
  // itself: from then on its callbacks touch nothing of the backend's. Nor
  // do they while it is held back: opened where the backend may be gone
  // before it is taken over.
  std::atomic<bool> leftBehind{false};
  std::atomic<bool> heldBack{false};
  std::atomic<int> inCallback{0};
  // Held by each callback while it runs; not `ok` once the client is left
  // behind, nor while it is held back.
  class Entered {
   public:
    explicit Entered(Link& link) : m_link(link) {
      m_link.inCallback.fetch_add(1);
      ok = !m_link.leftBehind.load() && !m_link.heldBack.load();
    }
    ~Entered() { m_link.inCallback.fetch_sub(1); }
    bool ok;

   private:
    Link& m_link;
  };
  // Counts it among the clients left to close by themselves until it has.
  void LeaveBehind() {
    {
      std::lock_guard<std::mutex> lock(closeMutex);
      if (!closedLate) {
        counted = true;
        g_leftOpen.fetch_add(1);
      }
    }
    leftBehind.store(true);
    // A callback that began before it saw nothing yet; it ends within a
    // cycle, and with its server stopped none runs.
    while (inCallback.load() != 0) std::this_thread::yield();
  }

  ~Link() { Close(); }
  // The close that the window does not wait for.
  void CloseLate() {
    Close();
    std::lock_guard<std::mutex> lock(closeMutex);
    closedLate = true;
    if (counted) g_leftOpen.fetch_sub(1);
    counted = false;
  }
  std::mutex closeMutex;
  bool closedLate = false;
  bool counted = false;
  void Close() {
    watch.reset();
    if (client) jack_client_close(client);
    client = nullptr;
  }

  jack_port_t* Own(Direction direction) const {
    return direction == Direction::Input ? input : output;
  }

  EndedPorts ended;

  // The other port of each direction's connection, by Direction, from the
  // moment Connect asks for it until Disconnect; `taken` once the server
  // told that port gone. A port of the same name that comes back is another
  // port, which nothing connected: the lists alone would not show it.
  // The port is known by its name too, as a client of ours without ports
  // tells of it (PortWatch).
  std::mutex heldMutex;
  jack_port_t* held[2] = {nullptr, nullptr};
  std::string heldName[2];
  bool taken[2] = {false, false};
  void Hold(Direction direction, jack_port_t* other) {
    std::lock_guard<std::mutex> lock(heldMutex);
    held[static_cast<int>(direction)] = other;
    heldName[static_cast<int>(direction)] = other ? jack_port_name(other) : "";
    taken[static_cast<int>(direction)] = false;
  }
  bool Holds(Direction direction) {
    std::lock_guard<std::mutex> lock(heldMutex);
    return !taken[static_cast<int>(direction)];
  }
  jack_port_t* Held(Direction direction) {
    std::lock_guard<std::mutex> lock(heldMutex);
    return held[static_cast<int>(direction)];
  }

  void PortRegistered(jack_port_id_t id, bool registered) {
    const Entered entered(*this);
    if (!entered.ok) return;
    jack_port_t* port = jack_port_by_id(client, id);
    if (const char* name = port ? jack_port_name(port) : nullptr)
      ended.Registered(name, registered);
    if (!registered && port) {
      std::lock_guard<std::mutex> lock(heldMutex);
      for (int i = 0; i < 2; ++i) {
        if (held[i] == port) taken[i] = true;
      }
    }
    owner->Tell(MidiNews::Kind::PortsChanged);
  }
  void PortRenamed(const char* oldName, const char* name) {
    const Entered entered(*this);
    if (!entered.ok) return;
    ended.Renamed(name);
    {
      std::lock_guard<std::mutex> lock(heldMutex);
      for (std::string& held : heldName) {
        if (!held.empty() && held == oldName) held = name;
      }
    }
    owner->Tell(MidiNews::Kind::PortsChanged);
  }

  // Under jackd, word of other programs' ports comes through a client of
  // ours without ports (PortWatch), which stops asking for it while another
  // program makes and removes ports without end (a storm). Meanwhile the
  // port a connection of ours was made to is known gone by the connection's
  // end, which our own client is still told of.
  std::unique_ptr<PortWatch> watch;
  bool storming = false;  // under heldMutex
  void WatchPorts() {
    PortWatch::Hooks hooks;
    hooks.registered = [this](const char* name, bool registered) {
      const Entered entered(*this);
      if (!entered.ok) return;
      {
        std::lock_guard<std::mutex> lock(heldMutex);
        // Nothing that a storm's looks would not mend is kept from one.
        if (!storming) ended.Registered(name, registered);
        for (int i = 0; i < 2 && !registered; ++i) {
          if (heldName[i] == name) taken[i] = true;
        }
      }
      owner->Tell(MidiNews::Kind::PortsChanged);
    };
    hooks.storm = [this] {
      std::lock_guard<std::mutex> lock(heldMutex);
      storming = true;
      ended.Clear();
    };
    hooks.calm = [this] {
      std::lock_guard<std::mutex> lock(heldMutex);
      storming = false;
    };
    hooks.look = [this] {
      const Entered entered(*this);
      if (entered.ok) owner->Tell(MidiNews::Kind::PortsChanged);
    };
    hooks.mayOpen = [this] { return !gone.load() && g_leftOpen.load() == 0; };
    watch =
        std::make_unique<PortWatch>(client, std::string(kClientName) + " watch", std::move(hooks));
  }
  // During a storm: a connection of ours that ended, not by our asking,
  // ended with its port, or as good as.
  void ConnectionEnded(jack_port_t* own, jack_port_t* other) {
    bool ended = false;
    {
      std::lock_guard<std::mutex> lock(heldMutex);
      if (!storming) return;
      for (Direction direction : {Direction::Input, Direction::Output}) {
        const int i = static_cast<int>(direction);
        if (Own(direction) == own && held[i] == other && !taken[i]) ended = taken[i] = true;
      }
    }
    const Entered entered(*this);
    if (ended && entered.ok) owner->Tell(MidiNews::Kind::PortsChanged);
  }

  // The connections of our ports as the server told them: each with the
  // number of the word that told it made, so that a connection asked for
  // is known to be in the graph once a later word tells of it.
  std::mutex joinedMutex;
  std::condition_variable joinedChanged;
  unsigned long words = 0;
  std::map<std::pair<jack_port_t*, jack_port_t*>, unsigned long> joined;

  void PortsConnected(jack_port_id_t a, jack_port_id_t b, bool connected) {
    jack_port_t* own = jack_port_by_id(client, a);
    jack_port_t* other = jack_port_by_id(client, b);
    if (!own || !other) return;
    if (!jack_port_is_mine(client, own)) std::swap(own, other);
    if (!jack_port_is_mine(client, own)) return;
    {
      std::lock_guard<std::mutex> lock(joinedMutex);
      ++words;
      if (connected) {
        joined[{own, other}] = words;
      } else {
        joined.erase({own, other});
      }
    }
    joinedChanged.notify_all();
    if (!connected) ConnectionEnded(own, other);
  }
  unsigned long Words() {
    std::lock_guard<std::mutex> lock(joinedMutex);
    return words;
  }
  // Waits until the server tells, after word number `after`, that `own`
  // and `other` are connected; false if it did not within `limit` or the
  // server went.
  bool WaitJoined(jack_port_t* own, jack_port_t* other, unsigned long after,
                  std::chrono::steady_clock::duration limit) {
    std::unique_lock<std::mutex> lock(joinedMutex);
    return joinedChanged.wait_for(lock, limit, [&] {
      const auto at = joined.find({own, other});
      return gone.load() || (at != joined.end() && at->second > after);
    }) && !gone.load();
  }
};

// The first open of a client, run with the other calls that wait on the
// server, and what became of it. A server that holds it keeps it running
// after the window stopped waiting; what it opens then is taken over where
// it ends (Settle), or closed by the open itself when the backend went
// first.
struct JackBackend::Opening {
  std::mutex mutex;
  bool done = false;
  // Taken over, or its failure handed to the watch: Held no more.
  bool settled = false;
  std::shared_ptr<Link> link;  // what it opened, held back, until taken
  // The backend went before the open ended: the open closes what it made.
  bool abandoned = false;
  // Counted among the clients left to close by themselves meanwhile.
  bool counted = false;
};

JackBackend::JackBackend(MidiInput input, IMidiNews& news) : m_input(input), m_news(news) {
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
}

JackBackend::~JackBackend() {
  // A first open that has not ended closes what it opens by itself; one
  // that has is closed here with the rest.
  std::shared_ptr<Link> opened;
  bool opening = false;
  if (m_opening) {
    std::lock_guard<std::mutex> lock(m_opening->mutex);
    m_opening->abandoned = true;
    if (m_opening->done) {
      opened = std::move(m_opening->link);
    } else {
      // libjack opens no other client meanwhile.
      m_opening->counted = true;
      g_leftOpen.fetch_add(1);
      opening = true;
    }
  }
  m_watch.Stop();
  std::shared_ptr<Link> link;
  {
    std::lock_guard<std::mutex> lock(m_linkMutex);
    link = std::move(m_link);
  }
  if (!link) link = std::move(opened);
  // Closed after the calls before it; a stopped server holds the close,
  // and the window is not held longer than this. A server that still
  // holds the first open has had that time already, and nothing else of
  // ours waits on it.
  if (link) m_calls.Post([link] { link->CloseLate(); });
  const auto limit = opening
                         ? ServerCalls::Clock::duration::zero()
                         : std::chrono::duration_cast<ServerCalls::Clock::duration>(kServerAnswers);
  if (!m_calls.Finish(limit) && link) link->LeaveBehind();
}

bool JackBackend::Start() {
  SystemWatch::Rules rules;
  rules.folders = SocketFolders();
  rules.tryOpen = [this] { return TryOpen(); };
  rules.onSeek = [this] { Tell(MidiNews::Kind::SystemGone); };
  // The folders are looked at only once the quick tries are spent.
  rules.retryDelayMs = [folders = rules.folders](int failedTries) {
    const int delay = JackRetryDelayMs(failedTries, false);
    return delay < 0 && ServerListens(folders) ? JackRetryDelayMs(failedTries, true) : delay;
  };
  // Once a server has gone, libjack drops every client of the process that
  // is still open when another is opened: a try is made only once a server
  // listens again, and after the dead client is closed.
  rules.mayBeThere = [folders = rules.folders] { return ServerListens(folders); };

  // Opened where a server that holds it (stopped while it takes our client)
  // holds only the calls, and the window comes up without it.
  auto opening = std::make_shared<Opening>();
  const bool answered = m_calls.Run(
      [this, opening](const ServerCalls::IfLate& ifLate) {
        std::shared_ptr<Link> link = OpenLink(true);
        {
          std::lock_guard<std::mutex> lock(opening->mutex);
          if (!opening->abandoned) {
            opening->link = std::move(link);
            opening->done = true;
          }
        }
        if (link) link->Close();  // the backend went meanwhile
        {
          std::lock_guard<std::mutex> lock(opening->mutex);
          if (opening->counted) g_leftOpen.fetch_sub(1);
          opening->counted = false;
        }
        // The window stopped waiting for it: what it opened is ours now.
        if (ifLate([] {})) Settle(*opening, true);
      },
      kServerAnswers);
  if (!answered) {
    m_opening = opening;
    const bool watching = m_watch.Start(std::move(rules), false);
    // It may have ended as the window stopped waiting, too soon to learn
    // that it was late.
    Settle(*opening, false);
    return watching;
  }
  std::shared_ptr<Link> link = std::move(opening->link);
  const bool open = link != nullptr;
  if (link) link->heldBack = false;
  {
    std::lock_guard<std::mutex> lock(m_linkMutex);
    m_link = std::move(link);
  }
  return m_watch.Start(std::move(rules), !open) || open;
}

bool JackBackend::Held() const {
  if (!m_opening) return false;
  std::lock_guard<std::mutex> lock(m_opening->mutex);
  return !m_opening->settled;
}

void JackBackend::Settle(Opening& opening, bool late) {
  std::lock_guard<std::mutex> lock(opening.mutex);
  if (opening.abandoned || !opening.done || opening.settled) return;
  opening.settled = true;
  std::shared_ptr<Link> link = std::move(opening.link);
  // None: the open failed, and the watch looks for a server, as it does
  // once one goes.
  if (!link) {
    m_watch.Seek();
    return;
  }
  {
    std::lock_guard<std::mutex> linkLock(m_linkMutex);
    link->heldBack = false;
    m_link = std::move(link);
  }
  if (late) Tell(MidiNews::Kind::SystemBack);
}

bool JackBackend::Available() const {
  std::lock_guard<std::mutex> lock(m_linkMutex);
  return m_link && !m_link->gone.load();
}

// libjack is not safe with two threads closing clients at once, nor with
// one opened while a client of a server that went is still open (it drops
// every client of the process then): a client whose server went is closed
// with the calls, as every other client of ours is, once the owner hears
// the server went (or by the watch before it tries a server, if the owner
// did not), and the watch opens a new one only once it is. Until then it
// stays, dead: nothing of ours asks anything of it.
void JackBackend::CloseGone() {
  std::lock_guard<std::mutex> closing(m_closeMutex);
  std::shared_ptr<Link> dead;
  {
    std::lock_guard<std::mutex> lock(m_linkMutex);
    if (!m_link || !m_link->gone.load()) return;
    dead = std::move(m_link);
  }
  // After the calls that were to use it; its server is gone, so nothing
  // waits on it.
  m_calls.Run([dead](const ServerCalls::IfLate&) { dead->Close(); }, kServerAnswers);
}

void JackBackend::Heard(const MidiNews& news) {
  if (news.kind != MidiNews::Kind::SystemGone) return;
  CloseGone();
  m_watch.Seek();  // it may open one now
}

bool JackBackend::TryOpen() {
  CloseGone();
  {
    std::lock_guard<std::mutex> lock(m_linkMutex);
    if (m_link) return true;
  }
  std::shared_ptr<Link> link = OpenLink();
  if (!link) return false;
  {
    std::lock_guard<std::mutex> lock(m_linkMutex);
    m_link = std::move(link);
  }
  Tell(MidiNews::Kind::SystemBack);
  return true;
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

int JackBackend::ClientsLeftOpen() { return g_leftOpen.load(); }

std::shared_ptr<JackBackend::Link> JackBackend::OpenLink(bool heldBack) {
  // libjack must not open a client while another thread closes one: a
  // client left to close by itself is waited for (the watch tries again).
  if (g_leftOpen.load() > 0) return nullptr;
  jack_client_t* client = OpenUniqueClient();
  if (!client) return nullptr;
  auto link = std::make_shared<Link>();
  link->owner = this;
  link->client = client;
  link->heldBack = heldBack;
  link->input = jack_port_register(client, kInputPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  link->output =
      jack_port_register(client, kOutputPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  Link* raw = link.get();
  jack_set_process_callback(client, &JackBackend::Process, raw);
  // PipeWire's libjack takes word of every port for every client whether
  // it asks or not, and each client's lists follow their own word: there
  // our client asks for it itself.
  const bool ownWord = std::strstr(jack_get_version_string(), "PipeWire") != nullptr;
  if (ownWord) {
    jack_set_port_registration_callback(
        client,
        [](jack_port_id_t id, int registered, void* l) {
          static_cast<Link*>(l)->PortRegistered(id, registered != 0);
        },
        raw);
  }
  jack_set_port_rename_callback(
      client,
      [](jack_port_id_t, const char* oldName, const char* name, void* l) {
        static_cast<Link*>(l)->PortRenamed(oldName, name);
      },
      raw);
  jack_set_port_connect_callback(
      client,
      [](jack_port_id_t a, jack_port_id_t b, int connected, void* l) {
        static_cast<Link*>(l)->PortsConnected(a, b, connected != 0);
      },
      raw);
  jack_on_info_shutdown(
      client,
      [](jack_status_t, const char*, void* l) {
        // Possibly on the server's realtime thread: nothing here waits.
        auto* self = static_cast<Link*>(l);
        const Link::Entered entered(*self);
        self->gone.store(true);
        if (!entered.ok) return;
        self->joinedChanged.notify_all();
        self->owner->m_gate.Set(false);
        self->owner->m_watch.Seek();
      },
      raw);
  if (!link->input || !link->output || jack_activate(client) != 0) return nullptr;
  if (!ownWord) link->WatchPorts();
  return link;
}

int JackBackend::Process(unsigned frames, void* arg) {
  auto* link = static_cast<Link*>(arg);
  const Link::Entered entered(*link);
  if (!entered.ok) {
    jack_midi_clear_buffer(jack_port_get_buffer(link->output, frames));
    return 0;
  }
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
                          self.m_input(message, size, link->lastTime);
                        });
    }
  }

  // Everything queued goes out at the start of this period; what does not
  // fit in the buffer stays queued for the next one.
  void* out = jack_port_get_buffer(link->output, frames);
  jack_midi_clear_buffer(out);
  // What was sent for a port chosen before (another round of the gate)
  // goes nowhere: no cycle need have run since it was let go.
  const unsigned round = self.m_gate.Round();
  const bool deliver = self.m_gate.IsOpen();
  self.m_outgoing.PopWhile([&](const Queued& queued) {
    if (!deliver || queued.round != round) return true;
    return jack_midi_event_write(out, 0, queued.message.data(), queued.message.size()) == 0;
  });
  return 0;
}

void JackBackend::Send(const AdapterMessage& message) {
  const unsigned round = m_gate.Round();
  if (!m_gate.IsOpen()) return;
  if (!m_outgoing.Push(Queued{message, round})) m_gate.CountDropped();
}

std::string JackBackend::OwnPort(Direction direction) const {
  std::lock_guard<std::mutex> lock(m_linkMutex);
  return m_link && !m_link->gone.load() ? jack_port_name(m_link->Own(direction)) : std::string();
}

std::vector<std::string> JackBackend::Ports(Direction direction) {
  std::vector<std::string> names;
  std::lock_guard<std::mutex> lock(m_linkMutex);
  Link* link = m_link.get();
  if (!link || link->gone.load()) return names;
  jack_client_t* client = link->client;
  const char** ports =
      jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE,
                     direction == Direction::Input ? JackPortIsOutput : JackPortIsInput);
  // Ours are known by our client's name: looking each port up by its name
  // would cost a look through every port for each one.
  const std::string own = std::string(jack_get_client_name(client)) + ":";
  for (int i = 0; ports && ports[i]; ++i) {
    if (std::strncmp(ports[i], own.c_str(), own.size()) != 0 && !link->ended.Ended(ports[i]))
      names.push_back(ports[i]);
  }
  jack_free(ports);
  return names;
}

bool JackBackend::Connect(Direction direction, const std::string& name) {
  std::unique_lock<std::mutex> lock(m_linkMutex);
  const std::shared_ptr<Link> link = m_link;
  if (!link || link->gone.load()) return false;
  const bool input = direction == Direction::Input;
  jack_client_t* client = link->client;
  jack_port_t* other = jack_port_by_name(client, name.c_str());
  if (!other || jack_port_is_mine(client, other)) return false;
  if (!(jack_port_flags(other) & (input ? JackPortIsOutput : JackPortIsInput)) ||
      std::strcmp(jack_port_type(other), JACK_DEFAULT_MIDI_TYPE) != 0)
    return false;
  // A server that has not answered a call the window stopped waiting for
  // is not asked again meanwhile, which would hold the window once more:
  // the late call's end brings news, and a refused port is tried again.
  if (m_calls.Late()) return false;
  jack_port_t* own = link->Own(direction);
  const std::string from = input ? name : jack_port_name(own);
  const std::string to = input ? jack_port_name(own) : name;
  // Held from before the call: word of the port's end may come while it
  // runs.
  link->Hold(direction, other);
  lock.unlock();
  // The server takes the new graph at its next cycle and then tells of the
  // connection; until then what is sent would not reach the port. The call
  // runs where a stopped server holds it, not the window: a connection
  // made after the window stopped waiting is undone, and the lists looked
  // at again then.
  auto connected = std::make_shared<std::atomic<bool>>(false);
  const bool answered = m_calls.Run(
      [this, link, own, other, from, to, connected](const ServerCalls::IfLate& ifLate) {
        const unsigned long before = link->Words();
        const int result = jack_connect(link->client, from.c_str(), to.c_str());
        if (result == 0) link->WaitJoined(own, other, before, kConnectionShows);
        *connected = result == 0 || result == EEXIST;
        if (*connected && ifLate([this] { Tell(MidiNews::Kind::PortsChanged); }))
          jack_disconnect(link->client, from.c_str(), to.c_str());
      },
      kServerAnswers);
  return answered && connected->load();
}

void JackBackend::Disconnect(Direction direction) {
  std::lock_guard<std::mutex> lock(m_linkMutex);
  const std::shared_ptr<Link> link = m_link;
  if (!link || link->gone.load()) return;
  // A connection the server took with its port is undone already; a port
  // of that name now is another one.
  jack_port_t* other = link->Held(direction);
  const bool taken = !link->Holds(direction);
  link->Hold(direction, nullptr);
  if (taken || !other) return;
  // By the port's name now: it may have been renamed since.
  const std::string name = jack_port_name(other);
  const std::string own = jack_port_name(link->Own(direction));
  const std::string from = direction == Direction::Input ? name : own;
  const std::string to = direction == Direction::Input ? own : name;
  // Nothing waits for it: the calls after it follow it.
  m_calls.Post([link, from, to] { jack_disconnect(link->client, from.c_str(), to.c_str()); });
}

bool JackBackend::Holds(Direction direction) const {
  std::lock_guard<std::mutex> lock(m_linkMutex);
  return m_link && !m_link->gone.load() && m_link->Holds(direction);
}
