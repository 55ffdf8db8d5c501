#include "AlsaBackend.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Clock.h"

namespace {

const char kClientName[] = "Fretlane";
const char kInputPort[] = "input";
const char kOutputPort[] = "output";
const char kSequencerDevice[] = "/dev/snd/seq";
// The device's folder appears in /dev, the device in it.
const char kDeviceFolder[] = "/dev";
const char kSoundFolder[] = "snd";
const char kSoundPath[] = "/dev/snd";
const char kSequencerName[] = "seq";
// Quick tries after a word of the device that found it not ready: 50 ms,
// then twice as long each time, 3 s in all.
constexpr int kQuickTries = 6;

// The sequencer opened without waiting, or null. A device that is not
// there is not tried: the library would complain of it on standard error.
snd_seq_t* OpenSequencer() {
  if (access(kSequencerDevice, R_OK | W_OK) != 0) return nullptr;
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return nullptr;
  return seq;
}

// Ports the lists offer: MIDI ports of programs and devices that allow
// subscriptions in that direction.
bool Listed(const snd_seq_port_info_t* port, Direction direction) {
  const unsigned type = snd_seq_port_info_get_type(port);
  if (!(type &
        (SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_APPLICATION)))
    return false;
  const unsigned caps = snd_seq_port_info_get_capability(port);
  const unsigned wanted = direction == Direction::Input
                              ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                              : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
  return (caps & wanted) == wanted;
}

std::string PortName(snd_seq_client_info_t* client, const snd_seq_port_info_t* port) {
  return std::string(snd_seq_client_info_get_name(client)) + ":" +
         snd_seq_port_info_get_name(port) + " " +
         std::to_string(snd_seq_port_info_get_client(port)) + ":" +
         std::to_string(snd_seq_port_info_get_port(port));
}

// Calls `visit(client, port)` for every port of every client but the
// System client (0) and `own`.
template <class Visit>
void EachPort(snd_seq_t* seq, int own, Visit visit) {
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    if (id == SND_SEQ_CLIENT_SYSTEM || id == own) continue;
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) visit(client, port);
  }
}

}  // namespace

AlsaBackend::AlsaBackend(MidiInput input, IMidiNews& news) : m_input(input), m_news(news) {}

AlsaBackend::~AlsaBackend() {
  m_watch.Stop();
  m_reader.Stop();
  // The ports go with the client.
  if (snd_seq_t* seq = m_seq.load()) snd_seq_close(seq);
}

bool AlsaBackend::CanStart() { return access(kSequencerDevice, R_OK | W_OK) == 0; }

bool AlsaBackend::Start(bool orWait) {
  if (snd_seq_t* seq = OpenSequencer()) return Adopt(seq);
  if (!orWait) return false;
  // Each word that counts is followed by a try; nothing else wakes it. The
  // device of a sequencer that is still starting (its module just loaded)
  // may be there before it takes a client: a few quick tries follow a try
  // that failed, then nothing until the next word.
  const std::uint32_t made = IN_CREATE | IN_MOVED_TO | IN_ATTRIB;
  SystemWatch::Rules rules;
  rules.folders = {{kDeviceFolder, kSoundFolder, true, made},
                   {kSoundPath, kSequencerName, true, made}};
  rules.tryOpen = [this] {
    snd_seq_t* seq = OpenSequencer();
    if (!seq || !Adopt(seq)) return false;
    m_news.OnMidiNews(MidiNews{MidiNews::Kind::SystemBack});
    return true;
  };
  rules.retryDelayMs = [](int failed) { return failed <= kQuickTries ? 25 << failed : -1; };
  return m_watch.Start(std::move(rules), true);
}

// Our input port, as snd_seq_create_simple_port makes one, stamped with
// `queue`'s real time when there is one; its number, or below 0.
static int CreateInputPort(snd_seq_t* seq, int queue) {
  snd_seq_port_info_t* info;
  snd_seq_port_info_alloca(&info);
  snd_seq_port_info_set_name(info, kInputPort);
  snd_seq_port_info_set_capability(info, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
  snd_seq_port_info_set_type(info, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  snd_seq_port_info_set_midi_channels(info, 16);
  snd_seq_port_info_set_midi_voices(info, 64);
  if (queue >= 0) {
    snd_seq_port_info_set_timestamping(info, 1);
    snd_seq_port_info_set_timestamp_real(info, 1);
    snd_seq_port_info_set_timestamp_queue(info, queue);
  }
  const int result = snd_seq_create_port(seq, info);
  return result < 0 ? result : snd_seq_port_info_get_port(info);
}

static double Seconds(const snd_seq_real_time_t& time) { return time.tv_sec + time.tv_nsec * 1e-9; }

bool AlsaBackend::Adopt(snd_seq_t* seq) {
  snd_seq_set_client_name(seq, kClientName);
  m_queue = snd_seq_alloc_named_queue(seq, kClientName);
  if (m_queue < 0) m_queue = -1;
  m_queueRunning = false;
  const int input = CreateInputPort(seq, m_queue);
  const int output = snd_seq_create_simple_port(
      seq, kOutputPort, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  // Word of ports that start, stop or change comes to our input port.
  if (input < 0 || output < 0 ||
      snd_seq_connect_from(seq, input, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
    snd_seq_close(seq);
    return false;
  }
  m_client = snd_seq_client_id(seq);
  m_inputPort = input;
  m_outputPort = output;
  if (!m_reader.Start([this, seq](int stopFd) { Read(seq, stopFd); })) {
    snd_seq_close(seq);
    m_client = m_inputPort = m_outputPort = -1;
    return false;
  }
  std::lock_guard<std::mutex> lock(m_sendMutex);
  m_seq.store(seq);
  return true;
}

// The input thread: sleeps until the sequencer has events for us (or the
// backend stops), takes them all, and sleeps again.
void AlsaBackend::Read(snd_seq_t* seq, int stopFd) {
  const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
  std::vector<pollfd> fds(1 + static_cast<std::size_t>(count));
  fds[0] = {stopFd, POLLIN, 0};
  snd_seq_poll_descriptors(seq, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
  snd_seq_queue_status_t* status;
  snd_seq_queue_status_alloca(&status);
  for (;;) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    // Our queue's time beside the engine clock's, for the stamps of what
    // is read now; NaN while the queue does not run. Asked of the sequencer
    // once a stamped note comes: word of ports alone needs none.
    ClockPair<double> clocks{};
    bool clocksRead = false;
    auto queueClocks = [&]() -> const ClockPair<double>& {
      if (!clocksRead) {
        clocks = ReadClockPair([&] {
          return snd_seq_get_queue_status(seq, m_queue, status) >= 0 &&
                         (snd_seq_queue_status_get_status(status) & 1)
                     ? Seconds(*snd_seq_queue_status_get_real_time(status))
                     : NAN;
        });
        clocksRead = true;
      }
      return clocks;
    };
    bool changed = false;
    for (;;) {
      snd_seq_event_t* event = nullptr;
      const int left = snd_seq_event_input(seq, &event);
      if (left == -EAGAIN) break;
      if (left == -ENOSPC) continue;  // the sequencer's buffer ran over: go on with the rest
      if (left < 0 || event == nullptr) break;
      switch (event->type) {
        case SND_SEQ_EVENT_NOTEON:
        case SND_SEQ_EVENT_NOTEOFF: {
          const unsigned char status = event->type == SND_SEQ_EVENT_NOTEON ? 0x90 : 0x80;
          const unsigned char message[3] = {
              static_cast<unsigned char>(status | (event->data.note.channel & 0x0F)),
              static_cast<unsigned char>(event->data.note.note & 0x7F),
              static_cast<unsigned char>(event->data.note.velocity & 0x7F)};
          // Timed by the queue's stamp of its arrival, when it has one.
          const bool stamped =
              m_queue >= 0 && (event->flags & SND_SEQ_TIME_STAMP_MASK) == SND_SEQ_TIME_STAMP_REAL &&
              event->queue == m_queue && !std::isnan(queueClocks().other);
          const double time =
              stamped ? clocks.engine + (Seconds(event->time.time) - clocks.other) : EngineClock();
          m_input(message, sizeof message, time);
          break;
        }
        case SND_SEQ_EVENT_CLIENT_EXIT:
          Ended({event->data.addr.client, -1});
          changed = true;
          break;
        case SND_SEQ_EVENT_PORT_EXIT:
          Ended({event->data.addr.client, event->data.addr.port});
          changed = true;
          break;
        case SND_SEQ_EVENT_CLIENT_START:
        case SND_SEQ_EVENT_CLIENT_CHANGE:
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_CHANGE:
          changed = true;
          break;
        default:
          break;  // SysEx, controllers, clock and the rest: not ours to play
      }
    }
    if (changed) m_news.OnMidiNews(MidiNews{MidiNews::Kind::PortsChanged});
  }
}

std::vector<std::string> AlsaBackend::Ports(Direction direction) {
  std::vector<std::string> names;
  snd_seq_t* seq = m_seq.load();
  if (!seq) return names;
  EachPort(seq, m_client, [&](snd_seq_client_info_t* client, const snd_seq_port_info_t* port) {
    if (Listed(port, direction)) names.push_back(PortName(client, port));
  });
  return names;
}

AlsaBackend::Address AlsaBackend::Find(Direction direction, const std::string& name) {
  Address found;
  snd_seq_t* seq = m_seq.load();
  if (!seq) return found;
  EachPort(seq, m_client, [&](snd_seq_client_info_t* client, const snd_seq_port_info_t* port) {
    if (found.client < 0 && Listed(port, direction) && PortName(client, port) == name)
      found = {snd_seq_port_info_get_client(port), snd_seq_port_info_get_port(port)};
  });
  return found;
}

bool AlsaBackend::Connect(Direction direction, const std::string& name) {
  const Address at = Find(direction, name);
  if (at.client < 0) return false;
  snd_seq_t* seq = m_seq.load();
  const int result = direction == Direction::Input
                         ? snd_seq_connect_from(seq, m_inputPort, at.client, at.port)
                         : snd_seq_connect_to(seq, m_outputPort, at.client, at.port);
  if (result < 0 && result != -EBUSY) return false;  // EBUSY: connected already
  std::lock_guard<std::mutex> lock(m_connectedMutex);
  m_connected[static_cast<int>(direction)] = at;
  m_taken[static_cast<int>(direction)] = false;
  if (direction == Direction::Input) RunQueue(true);
  return true;
}

// The queue's timer runs only while notes can come: it is the sequencer's
// work, but work all the same.
void AlsaBackend::RunQueue(bool run) {
  snd_seq_t* seq = m_seq.load();
  if (!seq || m_queue < 0 || run == m_queueRunning) return;
  snd_seq_event_t event;
  snd_seq_ev_clear(&event);
  snd_seq_ev_set_queue_control(&event, run ? SND_SEQ_EVENT_START : SND_SEQ_EVENT_STOP, m_queue, 0);
  snd_seq_ev_set_dest(&event, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_TIMER);
  snd_seq_ev_set_direct(&event);
  std::lock_guard<std::mutex> lock(m_sendMutex);
  if (snd_seq_event_output_direct(seq, &event) >= 0) m_queueRunning = run;
}

void AlsaBackend::Disconnect(Direction direction) {
  Address at;
  {
    std::lock_guard<std::mutex> lock(m_connectedMutex);
    at = m_connected[static_cast<int>(direction)];
    m_connected[static_cast<int>(direction)] = Address();
    m_taken[static_cast<int>(direction)] = false;
  }
  snd_seq_t* seq = m_seq.load();
  if (!seq || at.client < 0) return;
  if (direction == Direction::Input) {
    snd_seq_disconnect_from(seq, m_inputPort, at.client, at.port);
    RunQueue(false);
  } else {
    snd_seq_disconnect_to(seq, m_outputPort, at.client, at.port);
  }
}

bool AlsaBackend::Holds(Direction direction) const {
  std::lock_guard<std::mutex> lock(m_connectedMutex);
  return !m_taken[static_cast<int>(direction)];
}

void AlsaBackend::Ended(Address at) {
  std::lock_guard<std::mutex> lock(m_connectedMutex);
  for (int i = 0; i < 2; ++i) {
    const Address& connected = m_connected[i];
    if (connected.client == at.client && (at.port < 0 || connected.port == at.port))
      m_taken[i] = true;
  }
}

void AlsaBackend::Send(const AdapterMessage& message) {
  if (!m_gate.IsOpen()) return;
  // Held only for the moment the sequencer is taken up.
  std::lock_guard<std::mutex> lock(m_sendMutex);
  snd_seq_t* seq = m_seq.load(std::memory_order_relaxed);
  if (!seq) return;
  snd_seq_event_t event;
  snd_seq_ev_clear(&event);
  snd_seq_ev_set_source(&event, m_outputPort);
  snd_seq_ev_set_subs(&event);
  snd_seq_ev_set_direct(&event);
  snd_seq_ev_set_sysex(&event, static_cast<unsigned>(message.size()),
                       const_cast<unsigned char*>(message.data()));
  // Non-blocking: a full sequencer refuses the message rather than wait.
  if (snd_seq_event_output_direct(seq, &event) < 0) m_gate.CountDropped();
}
