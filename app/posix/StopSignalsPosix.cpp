// The stop requests on a POSIX system: SIGTERM, SIGINT and SIGHUP.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <cstring>
#include <utility>

#include "StopSignals.h"

namespace {

// The signals reach the window's thread through a pipe: the handler only
// writes one byte to it. The pipe is made once and stays, as a handler may
// still be running in another thread while the signals are let go.
int g_signalPipe[2] = {-1, -1};
const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The first request is the one the program follows: from then on the
// requests are ignored, so that a flood of them neither interrupts every
// thread of the program on its way out nor meets the default action late.
// An ignored signal is dropped where it is sent, at no cost to the program.
extern "C" void OnStopSignal(int) {
  const int saved = errno;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const int signal : kStopSignals) sigaction(signal, &ignore, nullptr);
  const char byte = 's';
  (void)!write(g_signalPipe[1], &byte, 1);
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

}  // namespace

struct StopSignals::System {
  std::unique_ptr<PipeHandler> handler;
  std::unique_ptr<wxEventLoopSource> source;
};

StopSignals::StopSignals(std::function<void()> stop) : m_system(std::make_unique<System>()) {
  if (g_signalPipe[0] < 0 && pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
  // What an earlier catch left unread was for it.
  Drain();
  m_system->handler = std::make_unique<PipeHandler>(std::move(stop));
  m_system->source.reset(wxEventLoopBase::AddSourceForFD(g_signalPipe[0], m_system->handler.get(),
                                                         wxEVENT_SOURCE_INPUT));
  if (!m_system->source) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

StopSignals::~StopSignals() {
  if (!m_system->source) return;
  // Not the default again: a request that comes while the program ends
  // would end it with the signal's status.
  for (const int signal : kStopSignals) ::signal(signal, SIG_IGN);
  m_system->source.reset();
}

bool StopSignals::Caught() const { return m_system->source != nullptr; }
