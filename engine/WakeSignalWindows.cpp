#include <windows.h>

#include <algorithm>
#include <cmath>

#include "Clock.h"
#include "WakeSignal.h"

// An auto-reset event: setting one never blocks and never allocates, and a
// post made before the sleeper waits keeps it set until the sleeper takes
// it. Waits are counted in whole milliseconds, rounded up.

WakeSignal::WakeSignal() : m_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

WakeSignal::~WakeSignal() { CloseHandle(m_event); }

void WakeSignal::Post() { SetEvent(m_event); }

void WakeSignal::Clear() { ResetEvent(m_event); }

void WakeSignal::WaitUntil(double deadline) {
  if (std::isinf(deadline)) {
    WaitForSingleObject(m_event, INFINITE);
    return;
  }
  const double wait = std::max(0.0, deadline - EngineClock());
  const DWORD millis = static_cast<DWORD>(std::ceil(std::min(wait, 3600.0) * 1e3));
  WaitForSingleObject(m_event, millis);
}
