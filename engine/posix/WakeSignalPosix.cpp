/*
 * Sleeps on a counting semaphore until a post arrives or an engine-clock deadline, converted to
 * CLOCK_MONOTONIC, passes.
 */
#include "WakeSignal.h"

#include <errno.h>
#include <time.h>

#include <algorithm>
#include <cmath>

#include "Clock.h"

WakeSignal::WakeSignal() { sem_init(&m_sem, 0, 0); }

WakeSignal::~WakeSignal() { sem_destroy(&m_sem); }

void WakeSignal::Post() { sem_post(&m_sem); }

void WakeSignal::Clear() {
  // Posts add up, so one take would not be enough.
  while (sem_trywait(&m_sem) == 0) {
  }
}

void WakeSignal::WaitUntil(double deadline) {
  if (std::isinf(deadline)) {
    while (sem_wait(&m_sem) != 0 && errno == EINTR) {
    }
    return;
  }
  // Rounded up to the next microsecond so as not to wake before the deadline.
  const double wait = std::max(0.0, deadline - EngineClock());
  // A deadline over an hour away ends the wait early, after 3600 s.
  const long long micros = static_cast<long long>(std::ceil(std::min(wait, 3600.0) * 1e6));
  timespec at;
  clock_gettime(CLOCK_MONOTONIC, &at);
  at.tv_sec += static_cast<time_t>(micros / 1000000);
  at.tv_nsec += static_cast<long>(micros % 1000000) * 1000;
  if (at.tv_nsec >= 1000000000) {
    at.tv_nsec -= 1000000000;
    ++at.tv_sec;
  }
  // The end time is absolute, so retrying after a signal does not lengthen the wait.
  while (sem_clockwait(&m_sem, CLOCK_MONOTONIC, &at) != 0 && errno == EINTR) {
  }
}
