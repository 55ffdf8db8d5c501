#pragma once

#ifndef _WIN32
#include <semaphore.h>
#endif

// Wakes a sleeping thread from any other thread, the MIDI system's realtime
// thread included: Post never blocks and never allocates (a POSIX
// semaphore), and a post made before the sleeper starts waiting is kept, so
// no wake-up is ever lost. On Windows an event does the same, with a timer
// for the deadline (WakeSignalWindows.cpp).
class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  void Post();
  // Forgets the posts made so far; whoever clears then looks at the state
  // the posts announced.
  void Clear();
  // Sleeps until a post or until the engine clock reads `deadline`; with an
  // infinite deadline, until a post.
  void WaitUntil(double deadline);

 private:
#ifdef _WIN32
  void* m_event;  // HANDLE
  void* m_timer;  // HANDLE of a high-resolution timer, or null
#else
  sem_t m_sem;
#endif
};
