// windows.h first: mmsystem.h needs its types.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <algorithm>
#include <cmath>

#include "Clock.h"
#include "WakeSignal.h"

// Windows 10 1803 and later; the headers may not have it yet.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// An auto-reset event: setting one never blocks and never allocates, and a
// post made before the sleeper waits keeps it set until the sleeper takes
// it. A wait with a deadline also waits on a high-resolution timer, which
// ends it within a fraction of a millisecond where a plain timeout ends on
// the system's tick (15.6 ms unless a program asks for less) and would hold
// a note back by as much. Where there is no such timer (Windows before 10
// 1803), the tick is asked down to 1 ms while the signal lives, which on
// those systems speeds it up for every program.

namespace {

HANDLE NewTimer() {
  return CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                TIMER_ALL_ACCESS);
}

}  // namespace

WakeSignal::WakeSignal()
    : m_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)), m_timer(NewTimer()) {
  if (!m_timer) timeBeginPeriod(1);
}

WakeSignal::~WakeSignal() {
  if (m_timer) {
    CloseHandle(m_timer);
  } else {
    timeEndPeriod(1);
  }
  CloseHandle(m_event);
}

void WakeSignal::Post() { SetEvent(m_event); }

void WakeSignal::Clear() { ResetEvent(m_event); }

void WakeSignal::WaitUntil(double deadline) {
  if (std::isinf(deadline)) {
    WaitForSingleObject(m_event, INFINITE);
    return;
  }
  const double wait = std::min(std::max(0.0, deadline - EngineClock()), 3600.0);
  if (m_timer) {
    // Relative, in units of 100 ns. Setting it again takes back a signal
    // left from a wait the event ended first.
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(std::ceil(wait * 1e7));
    if (SetWaitableTimer(m_timer, &due, 0, nullptr, nullptr, FALSE)) {
      const HANDLE both[] = {m_event, m_timer};
      WaitForMultipleObjects(2, both, FALSE, INFINITE);
      return;
    }
  }
  WaitForSingleObject(m_event, static_cast<DWORD>(std::ceil(wait * 1e3)));
}
