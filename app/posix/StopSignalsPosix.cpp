// The stop requests on a POSIX system: SIGTERM, SIGINT and SIGHUP.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <atomic>
#include <cstring>
#include <utility>

#include "StopSignals.h"

namespace {

// The signals reach the window's thread through a pipe: the handler only
// writes one byte to it. The pipe is made once and stays, as a handler may
// still be running in another thread while the signals are let go.
std::atomic<int> g_signalWrite{-1};
int g_signalPipe[2] = {-1, -1};
const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The request that came and was not followed yet (its signal), or 0. One
// that comes before there is a pipe (CatchEarly) waits here alone.
std::atomic<int> g_requested{0};

void SetAll(void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

// The first request is the one the program follows: from then on the
// requests are ignored, so that a flood of them neither interrupts every
// thread of the program on its way out nor meets the default action late.
// An ignored signal is dropped where it is sent, at no cost to the program.
extern "C" void OnStopSignal(int signal) {
  const int saved = errno;
  SetAll(SIG_IGN);
  int none = 0;
  g_requested.compare_exchange_strong(none, signal);
  const int fd = g_signalWrite.load();
  if (fd >= 0) {
    const char byte = 's';
    (void)!write(fd, &byte, 1);
  }
  errno = saved;
}

void Drain() {
  char bytes[64];
  while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
  }
}

class PipeHandler : public wxEventLoopSourceHandler {
 public:
  explicit PipeHandler(std::function<void()> stop) : m_stop(std::move(stop)) {}
  void OnReadWaiting() override {
    Drain();
    m_stop();
  }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}

 private:
  std::function<void()> m_stop;
};

void OpenPipe() {
  if (g_signalPipe[0] >= 0) return;
  if (pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) == 0) g_signalWrite = g_signalPipe[1];
}

}  // namespace

struct StopSignals::System {
  std::unique_ptr<PipeHandler> handler;
  std::unique_ptr<wxEventLoopSource> source;
};

void StopSignals::OpenWay() { OpenPipe(); }

void StopSignals::CatchEarly() {
  if (g_requested.load() == 0) SetAll(OnStopSignal);
}

bool StopSignals::Requested() { return g_requested.load() != 0; }

StopSignals::StopSignals(std::function<void()> stop) : m_system(std::make_unique<System>()) {
  OpenPipe();
  if (g_signalPipe[0] >= 0) {
    m_system->handler = std::make_unique<PipeHandler>(std::move(stop));
    m_system->source.reset(wxEventLoopBase::AddSourceForFD(g_signalPipe[0], m_system->handler.get(),
                                                           wxEVENT_SOURCE_INPUT));
  }
  if (!m_system->source) {
    // Not caught after all: the requests have the system's default again,
    // and one that came early meets it now.
    SetAll(SIG_DFL);
    if (const int early = g_requested.exchange(0)) raise(early);
    return;
  }
  if (g_requested.load() != 0) {
    // One came before the loop could hear it: the loop follows it once it
    // runs, and the later ones stay ignored.
    const char byte = 's';
    (void)!write(g_signalPipe[1], &byte, 1);
    return;
  }
  SetAll(OnStopSignal);
}

StopSignals::~StopSignals() {
  if (!m_system->source) return;
  // Not the default again: a request that comes while the program ends
  // would end it with the signal's status.
  for (const int signal : kStopSignals) ::signal(signal, SIG_IGN);
  m_system->source.reset();
  // What this catch left unread was for it.
  Drain();
  g_requested = 0;
}

bool StopSignals::Caught() const { return m_system->source != nullptr; }
