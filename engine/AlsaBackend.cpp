#include "AlsaBackend.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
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
bool Listed(const snd_seq_port_info_t* port, bool sources) {
  const unsigned type = snd_seq_port_info_get_type(port);
  if (!(type &
        (SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_APPLICATION)))
    return false;
  const unsigned caps = snd_seq_port_info_get_capability(port);
  const unsigned wanted = sources ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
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

AlsaBackend::AlsaBackend(InputCallback input, void* inputData, ChangeCallback change,
                         void* changeData)
    : m_input(input), m_inputData(inputData), m_change(change), m_changeData(changeData) {}

AlsaBackend::~AlsaBackend() {
  m_watcher.Stop();
  if (m_found) snd_seq_close(m_found);
  m_reader.Stop();
  // The ports go with the client.
  if (m_seq) snd_seq_close(m_seq);
}

bool AlsaBackend::CanStart() { return access(kSequencerDevice, R_OK | W_OK) == 0; }

bool AlsaBackend::Start() {
  snd_seq_t* seq = OpenSequencer();
  return seq && Adopt(seq);
}

void AlsaBackend::StartOrWait() {
  if (snd_seq_t* seq = OpenSequencer()) {
    Adopt(seq);
  } else {
    m_watcher.Start([this](int stopFd) { Watch(stopFd); });
  }
}

bool AlsaBackend::Adopt(snd_seq_t* seq) {
  snd_seq_set_client_name(seq, kClientName);
  const int input = snd_seq_create_simple_port(
      seq, kInputPort, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  const int output = snd_seq_create_simple_port(
      seq, kOutputPort, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  // Word of ports that start, stop or change comes to our input port.
  if (input < 0 || output < 0 ||
      snd_seq_connect_from(seq, input, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
    snd_seq_close(seq);
    return false;
  }
  m_seq = seq;
  m_client = snd_seq_client_id(seq);
  m_inputPort = input;
  m_outputPort = output;
  if (!m_reader.Start([this](int stopFd) { Read(stopFd); })) {
    snd_seq_close(m_seq);
    m_seq = nullptr;
    m_client = m_inputPort = m_outputPort = -1;
    return false;
  }
  return true;
}

// The input thread: sleeps until the sequencer has events for us (or the
// backend stops), takes them all, and sleeps again.
void AlsaBackend::Read(int stopFd) {
  const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
  std::vector<pollfd> fds(1 + static_cast<std::size_t>(count));
  fds[0] = {stopFd, POLLIN, 0};
  snd_seq_poll_descriptors(m_seq, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
  for (;;) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    bool changed = false;
    for (;;) {
      snd_seq_event_t* event = nullptr;
      const int left = snd_seq_event_input(m_seq, &event);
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
          m_input(message, sizeof message, EngineClock(), m_inputData);
          break;
        }
        case SND_SEQ_EVENT_CLIENT_START:
        case SND_SEQ_EVENT_CLIENT_EXIT:
        case SND_SEQ_EVENT_CLIENT_CHANGE:
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_PORT_CHANGE:
          changed = true;
          break;
        default:
          break;  // SysEx, controllers, clock and the rest: not ours to play
      }
    }
    if (changed) {
      m_listsChanged.store(true);
      if (m_change) m_change(m_changeData);
    }
  }
}

std::vector<std::string> AlsaBackend::Ports(bool sources) {
  std::vector<std::string> names;
  if (!m_seq) return names;
  EachPort(m_seq, m_client, [&](snd_seq_client_info_t* client, const snd_seq_port_info_t* port) {
    if (Listed(port, sources)) names.push_back(PortName(client, port));
  });
  return names;
}

AlsaBackend::Address AlsaBackend::Find(bool sources, const std::string& name) {
  Address found;
  if (!m_seq) return found;
  EachPort(m_seq, m_client, [&](snd_seq_client_info_t* client, const snd_seq_port_info_t* port) {
    if (found.client < 0 && Listed(port, sources) && PortName(client, port) == name)
      found = {snd_seq_port_info_get_client(port), snd_seq_port_info_get_port(port)};
  });
  return found;
}

bool AlsaBackend::Connect(bool input, const std::string& name) {
  const Address at = Find(input, name);
  if (at.client < 0) return false;
  const int result = input ? snd_seq_connect_from(m_seq, m_inputPort, at.client, at.port)
                           : snd_seq_connect_to(m_seq, m_outputPort, at.client, at.port);
  if (result < 0 && result != -EBUSY) return false;  // EBUSY: connected already
  m_connected[input] = at;
  return true;
}

void AlsaBackend::Disconnect(bool input, const std::string&) {
  Address& at = m_connected[input];
  if (!m_seq || at.client < 0) return;
  if (input) {
    snd_seq_disconnect_from(m_seq, m_inputPort, at.client, at.port);
  } else {
    snd_seq_disconnect_to(m_seq, m_outputPort, at.client, at.port);
  }
  at = Address();
}

MidiBackend::Changes AlsaBackend::TakeChanges() {
  Changes changes;
  changes.lists = m_listsChanged.exchange(false);
  if (!m_seq) {
    snd_seq_t* found;
    {
      std::lock_guard<std::mutex> lock(m_foundMutex);
      found = m_found;
      m_found = nullptr;
    }
    if (found) {
      m_watcher.Stop();  // it ends once it has handed the sequencer over
      // A client that cannot be made on it is not waited for again: the
      // device is there, and trying anew would find it the same.
      if (Adopt(found)) changes.system = changes.lists = true;
    }
  }
  return changes;
}

// Sleeps until the sequencer's device may have become ours to open: made
// (with its folder, when that is new too), moved there, or given other
// rights. Each such word is followed by one try; nothing else wakes it.
void AlsaBackend::Watch(int stopFd) {
  const int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify < 0) return;
  const uint32_t kMade = IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR;
  const int devWatch = inotify_add_watch(notify, kDeviceFolder, kMade);
  int sndWatch = -1;
  for (;;) {
    if (sndWatch < 0) sndWatch = inotify_add_watch(notify, kSoundPath, kMade);
    // Tried after the watches are set: a device made before is found here.
    if (snd_seq_t* seq = OpenSequencer()) {
      {
        std::lock_guard<std::mutex> lock(m_foundMutex);
        m_found = seq;
      }
      m_listsChanged.store(true);
      if (m_change) m_change(m_changeData);
      break;
    }
    bool attempt = false;
    while (!attempt) {
      pollfd fds[2] = {{stopFd, POLLIN, 0}, {notify, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        close(notify);
        return;
      }
      if (fds[0].revents) {
        close(notify);
        return;
      }
      ForEachNotification(notify, [&](const inotify_event& event) {
        if (event.wd == sndWatch && (event.mask & IN_IGNORED)) {
          sndWatch = -1;  // the folder went: watched again once it is back
        } else if (event.len > 0 &&
                   std::strcmp(event.name, event.wd == devWatch ? kSoundFolder : kSequencerName) ==
                       0) {
          attempt = true;
        }
      });
    }
  }
  close(notify);
}

void AlsaBackend::Send(const unsigned char* data, std::size_t size) {
  if (!m_seq || !m_delivering.load(std::memory_order_relaxed)) return;
  snd_seq_event_t event;
  snd_seq_ev_clear(&event);
  snd_seq_ev_set_source(&event, m_outputPort);
  snd_seq_ev_set_subs(&event);
  snd_seq_ev_set_direct(&event);
  snd_seq_ev_set_sysex(&event, static_cast<unsigned>(size), const_cast<unsigned char*>(data));
  // Non-blocking: a full sequencer refuses the message rather than wait.
  if (snd_seq_event_output_direct(m_seq, &event) < 0)
    m_sendsDropped.fetch_add(1, std::memory_order_relaxed);
}
