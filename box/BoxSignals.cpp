#include "BoxSignals.h"

#include <signal.h>

#include "StopRequestsPosix.h"

namespace box_signals {

void CatchEarly() {
  signal(SIGPIPE, SIG_IGN);
  stop_requests::CatchEarly();
}

int WaitFd() {
  const bool made = stop_requests::WaitFd() >= 0;
  // One that came before there was a pipe.
  if (made && stop_requests::Requested() != 0) stop_requests::Poke();
  return stop_requests::WaitFd();
}

bool TakeRequest() {
  stop_requests::Drain();
  return Requested();
}

bool Requested() { return stop_requests::Requested() != 0; }

}  // namespace box_signals
