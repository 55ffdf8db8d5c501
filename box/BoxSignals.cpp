#include "BoxSignals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<int> g_write{-1};
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};
const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

void SetAll(void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  SetAll(SIG_IGN);
  g_requested = true;
  const int fd = g_write.load();
  if (fd >= 0) {
    const char byte = 's';
    (void)!write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

namespace box_signals {

void CatchEarly() {
  signal(SIGPIPE, SIG_IGN);
  if (!g_requested.load()) SetAll(OnStopSignal);
}

int WaitFd() {
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) == 0) {
    g_write = g_pipe[1];
    // One that came before there was a pipe.
    if (g_requested.load()) {
      const char byte = 's';
      (void)!write(g_pipe[1], &byte, 1);
    }
  }
  return g_pipe[0];
}

bool TakeRequest() {
  char bytes[64];
  while (g_pipe[0] >= 0 && read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
  return g_requested.load();
}

bool Requested() { return g_requested.load(); }

}  // namespace box_signals
