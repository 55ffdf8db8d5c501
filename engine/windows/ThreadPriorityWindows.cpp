#include <windows.h>

#include <initializer_list>

#include "ThreadPriority.h"

// Windows' own calls: those of the POSIX threads library make a record of
// their own, on the heap, for a thread it did not start, such as the
// driver's that calls back with MIDI input.

std::uintptr_t CallingThread() { return GetCurrentThreadId(); }

int OwnPriority() {
  const int priority = GetThreadPriority(GetCurrentThread());
  return priority == THREAD_PRIORITY_ERROR_RETURN ? THREAD_PRIORITY_NORMAL : priority;
}

// The worker takes the highest level below the input thread's of normal,
// above normal and highest (a driver's callback thread commonly runs time
// critical), and highest while that is unknown.
void SetWorkerPriority(int inputPriority) {
  int priority = THREAD_PRIORITY_HIGHEST;
  if (inputPriority >= 0) {
    priority = THREAD_PRIORITY_NORMAL;
    for (int level : {THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST}) {
      if (level < inputPriority) priority = level;
    }
  }
  SetThreadPriority(GetCurrentThread(), priority);
}
