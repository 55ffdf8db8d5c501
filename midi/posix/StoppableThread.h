#pragma once

#include <functional>
#include <thread>

struct inotify_event;

// A thread that sleeps on descriptors of its own, with one more among them:
// the read end of a pipe that Stop writes to. Started with the function it
// runs, which is given that descriptor and returns once it is readable;
// stopped and joined by its owner, on the owner's thread.
class StoppableThread {
 public:
  StoppableThread() = default;
  ~StoppableThread() { Stop(); }
  StoppableThread(const StoppableThread&) = delete;
  StoppableThread& operator=(const StoppableThread&) = delete;

  // Starts `run(stopFd)`; false when it runs already or the system refuses
  // a pipe or a thread.
  bool Start(std::function<void(int stopFd)> run);
  // Tells the thread to stop and waits until it has returned. Nothing when
  // it does not run.
  void Stop();
  bool Running() const { return m_thread.joinable(); }

 private:
  std::thread m_thread;
  int m_pipe[2] = {-1, -1};
};

// Reads every event waiting on an inotify descriptor opened non-blocking and
// hands each to `each`, in the order they came; returns once none is left.
void ForEachNotification(int notify, const std::function<void(const inotify_event&)>& each);
