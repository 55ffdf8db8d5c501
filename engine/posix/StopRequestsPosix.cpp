#include "StopRequestsPosix.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<int> g_write{-1};
int g_pipe[2] = {-1, -1};
const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The request that came and was not followed yet (its signal), or 0.
std::atomic<int> g_requested{0};

void SetAll(void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

void WriteByte() {
  const int fd = g_write.load();
  if (fd < 0) return;
  const char byte = 's';
  (void)!write(fd, &byte, 1);
}

// The first request is the one the program follows: from then on the
// requests are ignored. An ignored signal is dropped where it is sent, at
// no cost to the program.
extern "C" void OnStopSignal(int signal) {
  const int saved = errno;
  SetAll(SIG_IGN);
  int none = 0;
  g_requested.compare_exchange_strong(none, signal);
  WriteByte();
  errno = saved;
}

}  // namespace

namespace stop_requests {

void CatchEarly() {
  if (g_requested.load() == 0) SetAll(OnStopSignal);
}

void Catch() { SetAll(OnStopSignal); }

void Ignore() { SetAll(SIG_IGN); }

void Default() { SetAll(SIG_DFL); }

int WaitFd() {
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) == 0) g_write = g_pipe[1];
  return g_pipe[0];
}

void Drain() {
  char bytes[64];
  while (g_pipe[0] >= 0 && read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

void Poke() { WriteByte(); }

int Requested() { return g_requested.load(); }

void Forget() { g_requested = 0; }

}  // namespace stop_requests
