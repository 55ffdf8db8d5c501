// The stop requests on a POSIX system: SIGTERM, SIGINT and SIGHUP.
#include <signal.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <utility>

#include "StopRequestsPosix.h"
#include "StopSignals.h"

namespace {

class PipeHandler : public wxEventLoopSourceHandler {
 public:
  explicit PipeHandler(std::function<void()> stop) : m_stop(std::move(stop)) {}
  void OnReadWaiting() override {
    stop_requests::Drain();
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

void StopSignals::OpenWay() { stop_requests::WaitFd(); }

void StopSignals::CatchEarly() { stop_requests::CatchEarly(); }

bool StopSignals::Requested() { return stop_requests::Requested() != 0; }

StopSignals::StopSignals(std::function<void()> stop) : m_system(std::make_unique<System>()) {
  const int fd = stop_requests::WaitFd();
  if (fd >= 0) {
    m_system->handler = std::make_unique<PipeHandler>(std::move(stop));
    m_system->source.reset(
        wxEventLoopBase::AddSourceForFD(fd, m_system->handler.get(), wxEVENT_SOURCE_INPUT));
  }
  if (!m_system->source) {
    // Not caught after all: the requests have the system's default again,
    // and one that came early meets it now.
    stop_requests::Default();
    const int early = stop_requests::Requested();
    stop_requests::Forget();
    if (early != 0) raise(early);
    return;
  }
  if (stop_requests::Requested() != 0) {
    // One came before the loop could hear it: the loop follows it once it
    // runs, and the later ones stay ignored.
    stop_requests::Poke();
    return;
  }
  stop_requests::Catch();
}

StopSignals::~StopSignals() {
  if (!m_system->source) return;
  // Not the default again: a request that comes while the program ends
  // would end it with the signal's status.
  stop_requests::Ignore();
  m_system->source.reset();
  // What this catch left unread was for it.
  stop_requests::Drain();
  stop_requests::Forget();
}

bool StopSignals::Caught() const { return m_system->source != nullptr; }
