/*
 * Alternates between two ways of learning about MIDI ports: notices through a watcher client, and
 * comparing port lists through the client passed in. The watcher's callback feeds the storm
 * detector, and the one that tips it wakes Run, which closes the watcher, polls, and reopens it
 * after a still second. The mutex guards the storm state and stop flag, and is released around
 * hooks and server calls.
 */
#include "PortWatch.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>

namespace {

std::atomic<unsigned long> g_storms{0};
std::atomic<unsigned long> g_calms{0};

}  // namespace

PortWatch::PortWatch(jack_client_t* lists, std::string name, Hooks hooks)
    : m_lists(lists), m_name(std::move(name)), m_hooks(std::move(hooks)) {
  // Opened before the first word is needed: what comes after this returns
  // is told.
  if (!OpenWatcher()) {
    // With no watcher there are no notices, so a storm is declared before the thread starts: Run
    // goes straight to polling and retries the open from there.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_storm.Begin(Now());
  }
  m_thread = std::thread([this] { Run(); });
}

PortWatch::~PortWatch() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  // Run also opens and closes the watcher, so it must have ended before the final close.
  m_thread.join();
  CloseWatcher();
}

unsigned long PortWatch::Storms() { return g_storms.load(); }

unsigned long PortWatch::Calms() { return g_calms.load(); }

double PortWatch::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool PortWatch::OpenWatcher() {
  if (m_hooks.mayOpen && !m_hooks.mayOpen()) return false;
  jack_status_t status;
  jack_client_t* client = jack_client_open(m_name.c_str(), JackNoStartServer, &status);
  if (!client) return false;
  jack_set_port_registration_callback(
      client,
      [](jack_port_id_t id, int registered, void* self) {
        static_cast<PortWatch*>(self)->Registered(id, registered != 0);
      },
      this);
  // Set before activation, because the callback looks ports up through it.
  m_watcher = client;
  if (jack_activate(client) != 0) {
    CloseWatcher();
    return false;
  }
  return true;
}

void PortWatch::CloseWatcher() {
  if (m_watcher) jack_client_close(m_watcher);
  m_watcher = nullptr;
}

void PortWatch::Registered(jack_port_id_t id, bool registered) {
  jack_port_t* port = jack_port_by_id(m_watcher, id);
  if (const char* name = port ? jack_port_name(port) : nullptr)
    m_hooks.registered(name, registered);
  bool begins;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    begins = m_storm.Notice(Now());
  }
  if (begins) m_wake.notify_all();
}

std::vector<std::string> PortWatch::Lists() const {
  std::vector<std::string> names;
  const char** ports = jack_get_ports(m_lists, nullptr, JACK_DEFAULT_MIDI_TYPE, 0);
  for (int i = 0; ports && ports[i]; ++i) names.push_back(ports[i]);
  jack_free(ports);
  return names;
}

void PortWatch::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_stop) {
    m_wake.wait(lock, [this] { return m_stop || m_storm.Storming(); });
    if (m_stop) break;
    // Registered takes this mutex, so closing the watcher while holding it could deadlock with a
    // notice under way.
    lock.unlock();
    // Word of each port stops here; what the notices would have told, the
    // looks tell from now on.
    g_storms.fetch_add(1);
    m_hooks.storm();
    CloseWatcher();
    std::vector<std::string> last = Lists();
    m_hooks.look();
    lock.lock();
    while (!m_stop) {
      if (m_wake.wait_for(lock, std::chrono::duration<double>(PortStorm::kLookGap),
                          [this] { return m_stop; }))
        break;
      lock.unlock();
      std::vector<std::string> now = Lists();
      const bool changed = now != last;
      if (changed) {
        last = std::move(now);
        m_hooks.look();
      }
      lock.lock();
      // With looks 0.25 s apart, about four unchanged ones in a row end the storm; a change
      // restarts the second.
      if (!m_storm.Looked(Now(), changed)) continue;
      lock.unlock();
      // Still: word of each port is asked for again, and what came between
      // the last look and the watcher's start is looked for once more.
      const bool opened = OpenWatcher();
      if (opened) {
        if (Lists() != last) m_hooks.look();
        m_hooks.calm();
        g_calms.fetch_add(1);
      }
      lock.lock();
      if (opened) break;
      // The open failed, so polling goes on and another still second must pass before the next
      // try.
      m_storm.Begin(Now());
    }
  }
}
