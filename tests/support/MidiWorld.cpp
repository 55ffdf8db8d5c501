#include "MidiWorld.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <jack/uuid.h>
#include <poll.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "Clock.h"
#include "JackCycleTimes.h"
#include "JackServer.h"
#include "Spawn.h"

namespace {

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "test peer: %s\n", why.c_str());
  std::abort();
}

void Quiet(const char*) {}

// ---- JACK ----

// What libjack last said while a stand-in opened its client, kept for the
// message when the open fails for good.
std::mutex g_jackSaidMutex;
std::string g_jackSaid;

void RememberJackSaid(const char* text) {
  std::lock_guard<std::mutex> lock(g_jackSaidMutex);
  g_jackSaid = text;
}

// libjack's open waits without a deadline for a server that takes the
// connection but does not answer (one stopped, or held by a client that
// stopped in mid-cycle): the open is watched, and the test program ends
// with a message instead of hanging until its time limit.
constexpr auto kOpenHangs = std::chrono::seconds(90);

// Clients that other programs' tests open under the same names (the test
// guitar, say) are opened one program at a time across the machine: see
// HelperClientName. The lock is held for the open only, and dropped by the
// system if the program ends in it. An open that hangs in one program must
// not stall the others for long: after two seconds they open without it.
class OpenLock {
 public:
  OpenLock() {
    const int fd = open("/tmp/fretlane-test-jack-opens.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
        close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_fd = fd;
  }
  ~OpenLock() {
    if (m_fd >= 0) close(m_fd);
  }
  OpenLock(const OpenLock&) = delete;
  OpenLock& operator=(const OpenLock&) = delete;

 private:
  int m_fd = -1;
};

jack_client_t* OpenOrEnd(const std::string& name, jack_status_t& status) {
  std::mutex mutex;
  std::condition_variable done;
  bool returned = false;
  std::thread watch([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (done.wait_for(lock, kOpenHangs, [&] { return returned; })) return;
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    Fail("jack_client_open for client " + name + " has not returned in 90 s: the JACK server " +
         (server ? server : "default") + " takes connections but does not answer");
  });
  jack_client_t* client;
  {
    OpenLock across;
    client = jack_client_open(name.c_str(), JackNoStartServer, &status);
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    returned = true;
  }
  done.notify_all();
  watch.join();
  return client;
}

// On a loaded machine a new client's connection to a running server now
// and then fails outright ("JACK server not running?", seen in full test
// runs with two test programs at once); a stand-in tries for a while before
// the test fails.
jack_client_t* OpenJackClient(const std::string& name) {
  jack_set_error_function(RememberJackSaid);
  jack_set_info_function(Quiet);
  const auto started = std::chrono::steady_clock::now();
  jack_status_t status = jack_status_t(0);
  for (int attempt = 1; attempt <= 30; ++attempt) {
    if (jack_client_t* client = OpenOrEnd(name, status)) return client;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::lock_guard<std::mutex> lock(g_jackSaidMutex);
  std::fprintf(stderr,
               "test peer: 30 opens of client %s failed in %.1f s, the last with status 0x%x; "
               "libjack last said: %s\n",
               name.c_str(), seconds, unsigned(status), g_jackSaid.c_str());
  return nullptr;
}

}  // namespace

jack_client_t* OpenTestJackClient(const std::string& name) { return OpenJackClient(name); }

std::string HelperClientName(const char* role) {
  return std::string(role) + "-" + std::to_string(getpid());
}

namespace {

std::vector<std::string> JackPorts(const char* pattern, unsigned long flags) {
  std::vector<std::string> names;
  jack_client_t* client = OpenJackClient(HelperClientName("port-reader"));
  if (!client) return names;
  const char** ports = jack_get_ports(client, pattern, JACK_DEFAULT_MIDI_TYPE, flags);
  for (int i = 0; ports && ports[i]; ++i) names.push_back(ports[i]);
  jack_free(ports);
  jack_client_close(client);
  return names;
}

// Messages cross the ring buffers between the process thread and the
// others as a header and the bytes.
struct Record {
  double time;
  std::uint32_t size;
};

class JackPeer : public PeerPort {
 public:
  JackPeer(const std::string& client, const std::string& port, bool source, Received received)
      : m_source(source), m_received(std::move(received)) {
    m_ring = jack_ringbuffer_create(1 << 20);
    sem_init(&m_arrived, 0, 0);
    if (!source) m_reader = std::thread([this] { Read(); });
    // A busy server now and then lets a request time out (an activation,
    // seen in stress runs): the client is made anew a few times before the
    // test program gives up.
    for (int attempt = 1;; ++attempt) {
      m_client = OpenJackClient(client);
      if (!m_client) Fail("no JACK server answers for client " + client);
      m_port = jack_port_register(m_client, port.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                  source ? JackPortIsOutput : JackPortIsInput, 0);
      if (!m_port) Fail("JACK refused port " + port + " of " + client);
      jack_set_process_callback(m_client, &JackPeer::Process, this);
      if (jack_activate(m_client) == 0) break;
      jack_client_close(m_client);
      m_client = nullptr;
      if (attempt == 5) Fail("JACK refused to activate " + client + " five times");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  ~JackPeer() override {
    jack_deactivate(m_client);
    jack_client_close(m_client);
    if (m_reader.joinable()) {
      m_stop = true;
      sem_post(&m_arrived);
      m_reader.join();
    }
    sem_destroy(&m_arrived);
    jack_ringbuffer_free(m_ring);
  }

  void Send(const unsigned char* bytes, std::size_t size) override {
    SendTogether({std::vector<unsigned char>(bytes, bytes + size)});
  }

  // The process thread takes only what is committed, all of it in one
  // cycle when the port's buffer holds it: never a header without its
  // bytes, nor a part of the messages sent together.
  void SendTogether(const std::vector<std::vector<unsigned char>>& messages) override {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    std::size_t total = 0;
    for (const auto& message : messages) total += sizeof(Record) + message.size();
    while (jack_ringbuffer_write_space(m_ring) < total)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the server drains it
    for (const auto& message : messages) {
      const Record record{0, static_cast<std::uint32_t>(message.size())};
      jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(&record), sizeof record);
      jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(message.data()), message.size());
    }
    m_committed.fetch_add(total, std::memory_order_release);
  }

  // The name other clients list the port by: PipeWire's server shows the
  // ports of a second client of one name to the others under another
  // client name ("<name>-<id>") than the one the client itself sees.
  std::string Name() override {
    std::string name = jack_port_name(m_port);
    jack_client_t* reader = OpenJackClient(HelperClientName("port-reader"));
    if (!reader) return name;
    const jack_uuid_t self = jack_port_uuid(m_port);
    const char** ports = jack_get_ports(reader, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                        m_source ? JackPortIsOutput : JackPortIsInput);
    for (int i = 0; ports && ports[i]; ++i) {
      jack_port_t* port = jack_port_by_name(reader, ports[i]);
      if (port && jack_uuid_compare(jack_port_uuid(port), self) == 0) name = ports[i];
    }
    jack_free(ports);
    jack_client_close(reader);
    return name;
  }

  bool RenamePort(const std::string& port) override {
    // PipeWire's JACK takes the new name, but other clients go on listing
    // the port under its old one: nothing is renamed that they would see.
    if (std::string(jack_get_version_string()).find("PipeWire") != std::string::npos) return false;
    return jack_port_rename(m_client, m_port, port.c_str()) == 0;
  }

  std::vector<std::string> Connections() override {
    std::vector<std::string> names;
    const char** connected = jack_port_get_all_connections(m_client, m_port);
    for (int i = 0; connected && connected[i]; ++i) names.push_back(connected[i]);
    jack_free(connected);
    return names;
  }

 private:
  static int Process(jack_nframes_t frames, void* self) {
    auto* peer = static_cast<JackPeer*>(self);
    void* buffer = jack_port_get_buffer(peer->m_port, frames);
    return peer->m_source ? peer->Write(frames, buffer) : peer->Take(buffer);
  }

  // Process thread: as many waiting messages as the port's buffer holds.
  int Write(jack_nframes_t frames, void* buffer) {
    jack_midi_clear_buffer(buffer);
    const std::size_t committed = m_committed.load(std::memory_order_acquire);
    if (m_taken == committed) return 0;
    // The time of the cycle's first frame, read before anything is written:
    // a reader that sees the messages reads the server's clock after this,
    // so a loaded machine holding this thread after the write cannot make
    // the send seem later than the reader's time for it.
    CycleTimes cycle{};
    const double sentAt =
        ReadCycleTimes(m_client, frames, &cycle) ? FrameTime(cycle, 0) : EngineClock();
    Record record;
    bool sent = false;
    while (m_taken < committed) {
      jack_ringbuffer_peek(m_ring, reinterpret_cast<char*>(&record), sizeof record);
      auto* data = jack_midi_event_reserve(buffer, 0, record.size);
      if (!data) break;  // full: the rest next cycle
      jack_ringbuffer_read_advance(m_ring, sizeof record);
      jack_ringbuffer_read(m_ring, reinterpret_cast<char*>(data), record.size);
      m_taken += sizeof record + record.size;
      sent = true;
    }
    if (sent) m_lastSent = sentAt;
    return 0;
  }

  // Process thread: every arrival, stamped now, for the reader.
  int Take(void* buffer) {
    const double now = EngineClock();
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0) continue;
      const Record record{now, static_cast<std::uint32_t>(event.size)};
      if (jack_ringbuffer_write_space(m_ring) < sizeof record + event.size) {
        m_overflow = true;
        break;
      }
      jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(&record), sizeof record);
      jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(event.buffer), event.size);
    }
    if (count) sem_post(&m_arrived);
    return 0;
  }

  void Read() {
    std::vector<unsigned char> bytes;
    while (!m_stop) {
      sem_wait(&m_arrived);
      // Whole records only: the process thread may be writing the next.
      Record record;
      while (jack_ringbuffer_peek(m_ring, reinterpret_cast<char*>(&record), sizeof record) ==
                 sizeof record &&
             jack_ringbuffer_read_space(m_ring) >= sizeof record + record.size) {
        jack_ringbuffer_read_advance(m_ring, sizeof record);
        bytes.resize(record.size);
        jack_ringbuffer_read(m_ring, reinterpret_cast<char*>(bytes.data()), record.size);
        if (m_received) m_received(record.time, bytes.data(), bytes.size());
      }
      if (m_overflow.exchange(false)) Fail("a test receiver lost messages: its buffer was full");
    }
  }

  const bool m_source;
  Received m_received;
  jack_ringbuffer_t* m_ring;
  sem_t m_arrived;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_overflow{false};
  std::mutex m_sendMutex;
  // Bytes of the ring a source's senders have committed, and of those, the
  // bytes its process thread has taken.
  std::atomic<std::size_t> m_committed{0};
  std::size_t m_taken = 0;
  std::thread m_reader;
  jack_client_t* m_client = nullptr;
  jack_port_t* m_port = nullptr;
};

// ---- ALSA sequencer ----

snd_seq_t* OpenSequencer(int mode = 0) {
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, mode) < 0) return nullptr;
  return seq;
}

// A port as the program lists it: "client:port client-number:port-number".
std::string AlsaName(snd_seq_t* seq, int client, int port) {
  snd_seq_client_info_t* cinfo;
  snd_seq_port_info_t* pinfo;
  snd_seq_client_info_alloca(&cinfo);
  snd_seq_port_info_alloca(&pinfo);
  if (snd_seq_get_any_client_info(seq, client, cinfo) < 0) return "";
  if (snd_seq_get_any_port_info(seq, client, port, pinfo) < 0) return "";
  return std::string(snd_seq_client_info_get_name(cinfo)) + ":" +
         snd_seq_port_info_get_name(pinfo) + " " + std::to_string(client) + ":" +
         std::to_string(port);
}

// The MIDI ports of clients `want` accepts, that can send (`sources`) or
// receive, as the program lists them (the System client is never listed).
std::vector<std::string> AlsaPorts(bool sources, bool (*want)(snd_seq_client_info_t*)) {
  std::vector<std::string> names;
  snd_seq_t* seq = OpenSequencer();
  if (!seq) return names;
  const unsigned caps = sources ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
  const unsigned types =
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_APPLICATION;
  snd_seq_client_info_t* cinfo;
  snd_seq_port_info_t* pinfo;
  snd_seq_client_info_alloca(&cinfo);
  snd_seq_port_info_alloca(&pinfo);
  snd_seq_client_info_set_client(cinfo, -1);
  while (snd_seq_query_next_client(seq, cinfo) >= 0) {
    const int client = snd_seq_client_info_get_client(cinfo);
    if (client == 0 || !want(cinfo)) continue;
    snd_seq_port_info_set_client(pinfo, client);
    snd_seq_port_info_set_port(pinfo, -1);
    while (snd_seq_query_next_port(seq, pinfo) >= 0) {
      if ((snd_seq_port_info_get_type(pinfo) & types) == 0) continue;
      if ((snd_seq_port_info_get_capability(pinfo) & caps) != caps) continue;
      names.push_back(AlsaName(seq, client, snd_seq_port_info_get_port(pinfo)));
    }
  }
  snd_seq_close(seq);
  return names;
}

class AlsaPeer : public PeerPort {
 public:
  AlsaPeer(const std::string& client, const std::string& port, bool source, Received received)
      : m_source(source), m_received(std::move(received)) {
    m_seq = OpenSequencer(SND_SEQ_NONBLOCK);
    if (!m_seq) Fail("no ALSA sequencer for client " + client);
    snd_seq_set_client_name(m_seq, client.c_str());
    const unsigned caps = source ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                 : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    m_port = snd_seq_create_simple_port(
        m_seq, port.c_str(), caps, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (m_port < 0) Fail("the sequencer refused port " + port + " of " + client);
    if (snd_midi_event_new(1024, &m_codec) < 0) Fail("no MIDI event codec");
    snd_midi_event_no_status(m_codec, 1);  // every message whole, as JACK gives it
    if (!source && m_received) {
      m_wake = eventfd(0, EFD_CLOEXEC);
      m_reader = std::thread([this] { Read(); });
    }
  }

  ~AlsaPeer() override {
    if (m_reader.joinable()) {
      const std::uint64_t one = 1;
      if (write(m_wake, &one, sizeof one) < 0) std::perror("eventfd");
      m_reader.join();
      close(m_wake);
    }
    snd_midi_event_free(m_codec);
    snd_seq_close(m_seq);
  }

  void Send(const unsigned char* bytes, std::size_t size) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    snd_midi_event_reset_encode(m_codec);
    long done = 0;
    while (done < static_cast<long>(size)) {
      snd_seq_event_t event;
      snd_seq_ev_clear(&event);
      const long used = snd_midi_event_encode(m_codec, bytes + done, size - done, &event);
      if (used <= 0) Fail("a message the sequencer cannot carry");
      done += used;
      if (event.type == SND_SEQ_EVENT_NONE) continue;
      snd_seq_ev_set_source(&event, m_port);
      snd_seq_ev_set_subs(&event);
      snd_seq_ev_set_direct(&event);
      m_lastSent = EngineClock();
      // Non-blocking: a full output pool is waited out.
      while (snd_seq_event_output_direct(m_seq, &event) == -EAGAIN)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void SendTogether(const std::vector<std::vector<unsigned char>>& messages) override {
    const double first = EngineClock();
    PeerPort::SendTogether(messages);
    m_lastSent = first;
  }

  std::string Name() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    return AlsaName(m_seq, snd_seq_client_id(m_seq), m_port);
  }

  std::vector<std::string> Connections() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> names;
    snd_seq_query_subscribe_t* query;
    snd_seq_query_subscribe_alloca(&query);
    snd_seq_addr_t self{static_cast<unsigned char>(snd_seq_client_id(m_seq)),
                        static_cast<unsigned char>(m_port)};
    snd_seq_query_subscribe_set_root(query, &self);
    snd_seq_query_subscribe_set_type(query,
                                     m_source ? SND_SEQ_QUERY_SUBS_READ : SND_SEQ_QUERY_SUBS_WRITE);
    snd_seq_query_subscribe_set_index(query, 0);
    while (snd_seq_query_port_subscribers(m_seq, query) >= 0) {
      const snd_seq_addr_t* other = snd_seq_query_subscribe_get_addr(query);
      names.push_back(AlsaName(m_seq, other->client, other->port));
      snd_seq_query_subscribe_set_index(query, snd_seq_query_subscribe_get_index(query) + 1);
    }
    return names;
  }

 private:
  // Its own thread: every event, stamped as it is read, whole messages to
  // `m_received` (a system exclusive message may come in several events).
  void Read() {
    const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
    std::vector<pollfd> fds(count + 1);
    snd_seq_poll_descriptors(m_seq, fds.data(), count, POLLIN);
    fds[count] = pollfd{m_wake, POLLIN, 0};
    snd_midi_event_t* decoder;
    if (snd_midi_event_new(1024, &decoder) < 0) Fail("no MIDI event codec");
    snd_midi_event_no_status(decoder, 1);
    std::vector<unsigned char> message;
    unsigned char bytes[1024];
    for (;;) {
      if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) Fail("poll failed");
      if (fds[count].revents) break;
      snd_seq_event_t* event;
      int left;
      while ((left = snd_seq_event_input(m_seq, &event)) >= 0 || left == -ENOSPC) {
        if (left == -ENOSPC) Fail("a test receiver lost messages: the sequencer's pool was full");
        const double now = EngineClock();
        const long size = snd_midi_event_decode(decoder, bytes, sizeof bytes, event);
        if (size <= 0) continue;
        message.insert(message.end(), bytes, bytes + size);
        if (message.front() == 0xF0 && message.back() != 0xF7) continue;
        if (m_received) m_received(now, message.data(), message.size());
        message.clear();
      }
    }
    snd_midi_event_free(decoder);
  }

  const bool m_source;
  Received m_received;
  std::mutex m_mutex;
  snd_seq_t* m_seq = nullptr;
  int m_port = -1;
  snd_midi_event_t* m_codec = nullptr;
  int m_wake = -1;
  std::thread m_reader;
};

// The subscribers of the sequencer port named `name`, in both directions,
// but the System client: a client hears of ports coming and going through
// the System Announce port, which is no connection a player made.
std::vector<std::string> AlsaConnections(const std::string& name) {
  std::vector<std::string> names;
  int client, port;
  const std::size_t space = name.rfind(' ');
  if (space == std::string::npos ||
      std::sscanf(name.c_str() + space + 1, "%d:%d", &client, &port) != 2)
    return names;
  snd_seq_t* seq = OpenSequencer();
  if (!seq) return names;
  snd_seq_query_subscribe_t* query;
  snd_seq_query_subscribe_alloca(&query);
  const snd_seq_addr_t root{static_cast<unsigned char>(client), static_cast<unsigned char>(port)};
  snd_seq_query_subscribe_set_root(query, &root);
  for (auto type : {SND_SEQ_QUERY_SUBS_READ, SND_SEQ_QUERY_SUBS_WRITE}) {
    snd_seq_query_subscribe_set_type(query, type);
    snd_seq_query_subscribe_set_index(query, 0);
    while (snd_seq_query_port_subscribers(seq, query) >= 0) {
      const snd_seq_addr_t* other = snd_seq_query_subscribe_get_addr(query);
      if (other->client != SND_SEQ_CLIENT_SYSTEM)
        names.push_back(AlsaName(seq, other->client, other->port));
      snd_seq_query_subscribe_set_index(query, snd_seq_query_subscribe_get_index(query) + 1);
    }
  }
  snd_seq_close(seq);
  return names;
}

std::vector<std::string> JackConnectionsOf(const std::string& name) {
  std::vector<std::string> names;
  jack_client_t* client = OpenJackClient(HelperClientName("connection-reader"));
  if (!client) return names;
  if (jack_port_t* port = jack_port_by_name(client, name.c_str())) {
    const char** connected = jack_port_get_all_connections(client, port);
    for (int i = 0; connected && connected[i]; ++i) names.push_back(connected[i]);
    jack_free(connected);
  }
  jack_client_close(client);
  return names;
}

bool KernelClient(snd_seq_client_info_t* info) {
  return snd_seq_client_info_get_type(info) == SND_SEQ_KERNEL_CLIENT;
}

bool AnyClient(snd_seq_client_info_t*) { return true; }

}  // namespace

MidiWorld CurrentMidiWorld() {
  const char* name = std::getenv("FRETLANE_MIDI_WORLD");
  const std::string world = name ? name : "";
  if (world == "alsa") return MidiWorld::Alsa;
  if (world == "pipewire") return MidiWorld::PipeWire;
  if (world.empty() || world == "jackd") return MidiWorld::Jackd;
  Fail("FRETLANE_MIDI_WORLD is '" + world + "'; it may be jackd, pipewire or alsa");
}

const char* MidiWorldName(MidiWorld world) {
  switch (world) {
    case MidiWorld::Jackd:
      return "jackd";
    case MidiWorld::PipeWire:
      return "PipeWire";
    case MidiWorld::Alsa:
      return "ALSA sequencer";
  }
  return "?";
}

MidiWorldSession::MidiWorldSession(int periodFrames) {
  switch (CurrentMidiWorld()) {
    case MidiWorld::Jackd:
      m_jack = std::make_unique<JackServer>(periodFrames);
      if (!m_jack->Running()) m_problem = "jackd did not start";
      break;
    case MidiWorld::PipeWire: {
      if (!std::getenv("PIPEWIRE_REMOTE")) {
        m_problem = "PIPEWIRE_REMOTE is not set: run under scripts/pipewire-world.sh";
        break;
      }
      jack_client_t* client = OpenJackClient(HelperClientName("world-probe"));
      if (!client) {
        m_problem = "no JACK client can reach the PipeWire daemon";
        break;
      }
      jack_client_close(client);
      break;
    }
    case MidiWorld::Alsa: {
      snd_seq_t* seq = OpenSequencer();
      if (!seq) {
        m_problem = "the ALSA sequencer cannot be opened: run under scripts/alsa-guest.sh";
        break;
      }
      snd_seq_close(seq);
      break;
    }
  }
}

MidiWorldSession::~MidiWorldSession() = default;

std::unique_ptr<PeerPort> MakePeerPort(const std::string& client, const std::string& port,
                                       bool source, PeerPort::Received received, MidiWorld world) {
  if (world == MidiWorld::Alsa)
    return std::make_unique<AlsaPeer>(client, port, source, std::move(received));
  return std::make_unique<JackPeer>(client, port, source, std::move(received));
}

PortCrowd::PortCrowd(int count) {
  if (CurrentMidiWorld() == MidiWorld::Alsa) return;
  m_client = OpenJackClient(HelperClientName("crowd"));
  if (!m_client) Fail("no JACK server answers for the crowd of ports");
  if (jack_activate(m_client) != 0) Fail("JACK refused to activate the crowd of ports");
  for (int n = 0; n < count; ++n) {
    const std::string name = "crowd-" + std::to_string(n);
    if (!jack_port_register(m_client, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                            n % 2 ? JackPortIsInput : JackPortIsOutput, 0))
      Fail("JACK took " + std::to_string(n) + " ports of the crowd, not " + std::to_string(count));
    ++m_count;
  }
}

PortCrowd::~PortCrowd() {
  if (m_client) jack_client_close(m_client);
}

PortChurn::PortChurn(const char* program, int count) {
  const std::string ports = std::to_string(count);
  const char* argv[] = {program, ports.c_str(), nullptr};
  m_pid = SpawnChild(argv, true);
  if (m_pid < 0) Fail(std::string("cannot start ") + program);
}

PortChurn::~PortChurn() {
  kill(m_pid, SIGKILL);
  waitpid(m_pid, nullptr, 0);
}

bool PortChurn::Listed() {
  for (const std::string& name : AllPorts(false)) {
    if (name.rfind("churn-", 0) == 0) return true;
  }
  return false;
}

void ChurnPorts(int count) {
  // Each round makes the ports and removes them again; at most a hundred
  // rounds a second, as fast as jackd takes them: a server that takes them
  // more slowly than they come would still be telling of them long after.
  std::function<void()> round;
  if (CurrentMidiWorld() == MidiWorld::Alsa) {
    snd_seq_t* seq = OpenSequencer();
    if (!seq) Fail("no ALSA sequencer for the churning ports");
    snd_seq_set_client_name(seq, HelperClientName("churn").c_str());
    round = [seq, count] {
      std::vector<int> ports;
      for (int n = 0; n < count; ++n) {
        const std::string name = "churn-" + std::to_string(n);
        const int port = snd_seq_create_simple_port(
            seq, name.c_str(), SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port >= 0) ports.push_back(port);
      }
      for (int port : ports) snd_seq_delete_simple_port(seq, port);
    };
  } else {
    jack_client_t* client = OpenJackClient(HelperClientName("churn"));
    if (!client) Fail("no JACK server answers for the churning ports");
    if (jack_activate(client) != 0) Fail("JACK refused to activate the churning ports");
    round = [client, count] {
      std::vector<jack_port_t*> ports;
      for (int n = 0; n < count; ++n) {
        const std::string name = "churn-" + std::to_string(n);
        if (jack_port_t* port = jack_port_register(client, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                                   JackPortIsInput, 0))
          ports.push_back(port);
      }
      for (jack_port_t* port : ports) jack_port_unregister(client, port);
    };
  }
  for (;;) {
    const auto roundStart = std::chrono::steady_clock::now();
    round();
    std::this_thread::sleep_until(roundStart + std::chrono::milliseconds(10));
  }
}

std::vector<std::string> SystemPorts(bool sources) {
  if (CurrentMidiWorld() == MidiWorld::Alsa) return AlsaPorts(sources, &KernelClient);
  return JackPorts("^system:", sources ? JackPortIsOutput : JackPortIsInput);
}

std::vector<std::string> AllPorts(bool sources) {
  if (CurrentMidiWorld() == MidiWorld::Alsa) return AlsaPorts(sources, &AnyClient);
  return JackPorts(nullptr, sources ? JackPortIsOutput : JackPortIsInput);
}

bool ConnectAsAnotherProgram(const std::string& from, const std::string& to) {
  if (CurrentMidiWorld() != MidiWorld::Alsa) {
    jack_client_t* client = OpenJackClient(HelperClientName("patchbay"));
    if (!client) return false;
    const int result = jack_connect(client, from.c_str(), to.c_str());
    jack_client_close(client);
    return result == 0;
  }
  // A sequencer port's name ends in its client and port numbers.
  auto address = [](const std::string& name, snd_seq_addr_t* at) {
    int client, port;
    const std::size_t space = name.rfind(' ');
    if (space == std::string::npos ||
        std::sscanf(name.c_str() + space + 1, "%d:%d", &client, &port) != 2)
      return false;
    at->client = static_cast<unsigned char>(client);
    at->port = static_cast<unsigned char>(port);
    return true;
  };
  snd_seq_addr_t sender, dest;
  if (!address(from, &sender) || !address(to, &dest)) return false;
  snd_seq_t* seq = OpenSequencer();
  if (!seq) return false;
  snd_seq_port_subscribe_t* subscription;
  snd_seq_port_subscribe_alloca(&subscription);
  snd_seq_port_subscribe_set_sender(subscription, &sender);
  snd_seq_port_subscribe_set_dest(subscription, &dest);
  const int result = snd_seq_subscribe_port(seq, subscription);
  snd_seq_close(seq);
  return result == 0;
}

std::vector<std::string> PortConnections(const std::string& name) {
  if (CurrentMidiWorld() == MidiWorld::Alsa) return AlsaConnections(name);
  return JackConnectionsOf(name);
}
