#include "JackServer.h"

#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "MidiWorld.h"
#include "Spawn.h"

namespace {

bool CanConnect(const std::string& name) {
  jack_status_t status;
  jack_client_t* client =
      jack_client_open(HelperClientName("fretlane-probe").c_str(),
                       jack_options_t(JackNoStartServer | JackServerName), &status, name.c_str());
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

JackServer::JackServer(int periodFrames, int sampleRate, const std::string& log, int portMax,
                       Cycles cycles)
    : m_period(periodFrames), m_rate(sampleRate), m_log(log), m_portMax(portMax), m_cycles(cycles) {
  ReportSegmentationFaults();
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  // The first number whose name this process can lock and no server
  // answers to: the same program running twice from one place takes the
  // next. The lock, held for the object's life, decides between two
  // programs starting at the same moment; without it the one whose server
  // lost the name could find the other's server answering and use it.
  // One program runs as several tests at once (the layout test in five
  // looks): there are names enough for all of them.
  const std::string prefix = NamePrefix();
  for (int number = 0; number < 16; ++number) {
    m_name = prefix + std::to_string(number);
    if (!LockName()) continue;
    if (!CanConnect(m_name) && !StartEndedAtOnce()) break;
    UnlockName();
  }
  setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
}

bool JackServer::Start() {
  if (!m_running) StartEndedAtOnce();
  return m_running;
}

std::string JackServer::LogPath() const {
  return m_log.empty() ? "/tmp/" + m_name + ".log" : m_log;
}

bool JackServer::Alive() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pid > 0 && !m_ended;
}

bool JackServer::StartEndedAtOnce() {
  const std::string period = std::to_string(m_period);
  const std::string rate = std::to_string(m_rate);
  const std::string portMax = std::to_string(m_portMax);
  std::vector<const char*> argv = {"jackd", "-n", m_name.c_str()};
  if (m_portMax > 0) argv.insert(argv.end(), {"-p", portMax.c_str()});
  // A loaded machine (or a sanitizer, which can hold a client far longer
  // than a period now and then) makes a client late now and then; waiting
  // for it keeps the MIDI sent to it in that cycle.
  if (m_cycles == Cycles::WaitForEveryClient) {
    const char* timeout = std::getenv("FRETLANE_JACK_SLOW_CLIENTS_MS");
    argv.insert(argv.end(), {"-S", "-t", timeout && *timeout ? timeout : "500"});
  }
  argv.insert(argv.end(), {"-d", "dummy", "-r", rate.c_str(), "-p", period.c_str(), nullptr});
  const std::string log = LogPath();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = m_stopping = false;
    m_status = 0;
  }
  m_pid = SpawnChild(argv.data(), true, -1, log.c_str());
  if (m_pid < 0) return false;
  m_reaper = std::thread(&JackServer::Reap, this, m_pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Alive()) {
      End();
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

void JackServer::Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  bool told;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = true;
    m_status = status;
    told = m_stopping || !m_running;
    m_diedAlone = m_diedAlone || !told;
  }
  m_endedCond.notify_all();
  if (told) return;
  // Nobody stopped it: its clients (the test's and the program's) are cut
  // off, and libjack may crash in the next call of one of them.
  std::ostringstream how;
  if (WIFSIGNALED(status)) {
    how << "killed by signal " << WTERMSIG(status);
  } else {
    how << "exit status " << WEXITSTATUS(status);
  }
  const std::string report = "\nThe JACK server " + m_name + " ended by itself (" + how.str() +
                             ") while the tests used it; the end of its log, " + LogPath() + ":\n" +
                             LogTail(40);
  std::fputs(report.c_str(), stderr);
  std::fflush(stderr);
}

std::string JackServer::LogTail(std::size_t count) const {
  std::vector<std::string> lines;
  std::ifstream file(LogPath());
  for (std::string line; std::getline(file, line);) {
    lines.push_back(line);
    if (lines.size() > count) lines.erase(lines.begin());
  }
  std::string tail;
  for (const std::string& line : lines) tail += "  | " + line + "\n";
  return tail;
}

bool JackServer::LockName() {
  const std::string path = "/tmp/" + m_name + ".lock";
  m_lock = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (m_lock < 0) return true;  // no lock to be had: as before, the name alone decides
  if (flock(m_lock, LOCK_EX | LOCK_NB) == 0) return true;
  UnlockName();
  return false;
}

void JackServer::UnlockName() {
  if (m_lock >= 0) close(m_lock);
  m_lock = -1;
}

JackServer::~JackServer() {
  Stop();
  UnlockName();
  if (m_log.empty() && !m_diedAlone) std::remove(LogPath().c_str());
}

void JackServer::Stop() {
  // jackd stopped just as clients of it die (a child process killed a
  // moment before) can die itself of SIGPIPE, keeping its registry slot. A
  // server of the same name, started and stopped at once, frees it.
  if (End() == SIGPIPE && !StartEndedAtOnce()) End();
}

int JackServer::End() {
  if (m_pid <= 0) return 0;
  std::unique_lock<std::mutex> lock(m_mutex);
  m_stopping = true;
  if (!m_ended) kill(m_pid, SIGTERM);
  if (!m_endedCond.wait_for(lock, std::chrono::seconds(5), [this] { return m_ended; })) {
    kill(m_pid, SIGKILL);
    m_endedCond.wait(lock, [this] { return m_ended; });
  }
  const int status = m_status;
  m_pid = -1;
  m_running = false;
  lock.unlock();
  m_reaper.join();
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

bool JackServer::Hold() { return m_pid > 0 && kill(m_pid, SIGSTOP) == 0; }

bool JackServer::LetGo() { return m_pid > 0 && kill(m_pid, SIGCONT) == 0; }

HeldServer::HeldServer(JackServer& jack, std::chrono::seconds bound) : m_jack(jack) {
  m_held = m_jack.Hold();
  m_keeper = std::thread([this, bound] {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, bound, [this] { return m_finished; });
    m_letGo = true;
    m_jack.LetGo();
  });
}

HeldServer::~HeldServer() { LetGo(); }

void HeldServer::LetGo() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
  }
  m_changed.notify_all();
  if (m_keeper.joinable()) m_keeper.join();
}
