#include "JackServer.h"

#include <jack/jack.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Spawn.h"

namespace {

bool CanConnect(const std::string& name) {
  jack_status_t status;
  jack_client_t* client = jack_client_open(
      "fretlane-probe", jack_options_t(JackNoStartServer | JackServerName), &status, name.c_str());
  if (client == nullptr) return false;
  jack_client_close(client);
  return true;
}

void Quiet(const char*) {}

}  // namespace

JackServer::JackServer(int periodFrames, int sampleRate, const std::string& log)
    : m_period(periodFrames), m_rate(sampleRate), m_log(log) {
  static std::atomic<int> counter{0};
  m_name = "fretlane-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  Start();
}

bool JackServer::Start() {
  if (m_running) return true;
  const std::string period = std::to_string(m_period);
  const std::string rate = std::to_string(m_rate);
  std::vector<const char*> argv = {"jackd", "-n", m_name.c_str()};
  // Under a sanitizer a client can take far longer than a period now and
  // then (the first report it checks, say). The server then runs in
  // synchronous mode with this client timeout, so that it waits for a late
  // client instead of running the cycle without it, which loses its MIDI.
  const char* timeout = std::getenv("FRETLANE_JACK_SLOW_CLIENTS_MS");
  if (timeout && *timeout) argv.insert(argv.end(), {"-S", "-t", timeout});
  argv.insert(argv.end(), {"-d", "dummy", "-r", rate.c_str(), "-p", period.c_str(), nullptr});
  m_pid = SpawnChild(argv.data(), true, -1, m_log.empty() ? nullptr : m_log.c_str());
  if (m_pid < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    if (CanConnect(m_name)) {
      m_running = true;
      return true;
    }
    int status;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

JackServer::~JackServer() { Stop(); }

void JackServer::Stop() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    int status;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      m_running = false;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(m_pid, SIGKILL);
  waitpid(m_pid, nullptr, 0);
  m_pid = -1;
  m_running = false;
}
