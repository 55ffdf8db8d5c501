#include <pthread.h>
#include <sched.h>

#include <algorithm>

#include "ThreadPriority.h"

namespace {

// The worker's realtime priority: above every ordinary thread, so that a
// busy machine cannot hold notes back, and below the MIDI system's own
// threads (a JACK server runs its own at 10 and its clients' at 5 unless
// told otherwise), so that the worker never delays a JACK cycle.
constexpr int kWorkerPriority = 3;

}  // namespace

std::uintptr_t CallingThread() { return static_cast<std::uintptr_t>(pthread_self()); }

// The realtime priority of the calling thread, 0 for an ordinary one.
int OwnPriority() {
  int policy;
  sched_param param{};
  if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) return 0;
  return policy == SCHED_FIFO || policy == SCHED_RR ? param.sched_priority : 0;
}

void SetWorkerPriority(int inputPriority) {
  const int priority =
      inputPriority < 0 ? kWorkerPriority : std::min(kWorkerPriority, inputPriority - 1);
  sched_param param{};
  if (priority < 1) {
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
    return;
  }
  param.sched_priority = priority;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}
