#include "JackServer.h"

#include <execinfo.h>
#include <jack/jack.h>
#include <limits.h>
#include <signal.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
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

// What this program's servers are called, less their number: the
// program's file name and a hash of its full path. JACK's registry has room
// for eight servers, and frees the slot of one that was killed only when a
// server of the same name starts. Names that stay the same from run to run
// let the next run reclaim what a killed one left; the hash keeps the same
// program of two checkouts (or two builds) running at once apart.
std::string NamePrefix() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  const std::string exe = length > 0 ? std::string(path, length) : "unknown";
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : exe) hash = (hash ^ c) * 16777619u;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", hash);
  return "fretlane-" + exe.substr(exe.rfind('/') + 1) + "-" + hex + "-";
}

// A segmentation fault prints the stack from the faulting frame on, one
// frame a line with its library, before the process dies of it as it
// would have: the log of a test that crashed shows where.
void PrintStackAndDie(int, siginfo_t*, void* context) {
  void* frames[64];
  const int count = backtrace(frames, 64);
  int first = 0;
#if defined(__x86_64__)
  const auto pc =
      reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
  while (first < count && frames[first] != pc) ++first;
  if (first == count) first = 0;
#else
  (void)context;
#endif
  static const char kTitle[] = "\nSIGSEGV; the stack from the faulting frame:\n";
  if (write(STDERR_FILENO, kTitle, sizeof kTitle - 1) < 0) return;
  backtrace_symbols_fd(frames + first, count - first, STDERR_FILENO);
  // SA_RESETHAND has restored the default action: the faulting
  // instruction runs again and ends the process.
}

// Once per process, unless something (a sanitizer) already handles the
// signal.
void ReportSegmentationFaults() {
  static const bool installed = [] {
    struct sigaction current {};
    if (sigaction(SIGSEGV, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return false;
    void* warmUp[1];
    backtrace(warmUp, 1);  // loads the unwinder now, not in the handler
    struct sigaction action {};
    action.sa_sigaction = PrintStackAndDie;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGSEGV, &action, nullptr) == 0;
  }();
  (void)installed;
}

}  // namespace

JackServer::JackServer(int periodFrames, int sampleRate, const std::string& log, int portMax)
    : m_period(periodFrames), m_rate(sampleRate), m_log(log), m_portMax(portMax) {
  ReportSegmentationFaults();
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  // The first number whose name no server answers to: the same program
  // running twice from one place takes the next. A server that loses the
  // race for a name to one starting at the same moment ends at once; the
  // next number is tried then.
  const std::string prefix = NamePrefix();
  for (int number = 0; number < 4; ++number) {
    m_name = prefix + std::to_string(number);
    if (!CanConnect(m_name) && !StartEndedAtOnce()) break;
  }
  setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
}

bool JackServer::Start() {
  if (!m_running) StartEndedAtOnce();
  return m_running;
}

bool JackServer::StartEndedAtOnce() {
  const std::string period = std::to_string(m_period);
  const std::string rate = std::to_string(m_rate);
  const std::string portMax = std::to_string(m_portMax);
  std::vector<const char*> argv = {"jackd", "-n", m_name.c_str()};
  if (m_portMax > 0) argv.insert(argv.end(), {"-p", portMax.c_str()});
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
    int status;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      return true;
    }
    if (CanConnect(m_name)) {
      m_running = true;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  End();
  return false;
}

JackServer::~JackServer() { Stop(); }

void JackServer::Stop() {
  // jackd stopped just as clients of it die (a child process killed a
  // moment before) can die itself of SIGPIPE, keeping its registry slot. A
  // server of the same name, started and stopped at once, frees it.
  if (End() == SIGPIPE && !StartEndedAtOnce()) End();
}

int JackServer::End() {
  if (m_pid <= 0) return 0;
  kill(m_pid, SIGTERM);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = waitpid(m_pid, &status, WNOHANG) == m_pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &status, 0);
  }
  m_pid = -1;
  m_running = false;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}
