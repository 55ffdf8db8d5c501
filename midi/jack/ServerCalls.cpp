#include "ServerCalls.h"

#include <algorithm>
#include <system_error>

// What the thread and the owner share; the thread keeps it when it is left
// behind.
struct ServerCalls::Shared {
  struct Job {
    std::function<void()> run;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> jobs;
  bool finishing = false;
  bool ended = false;
  bool leftBehind = false;
  unsigned long started = 0;
  unsigned long done = 0;
  // Calls up to this number were given up on by their callers.
  unsigned long lateUntil = 0;

  void Loop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return !jobs.empty() || finishing; });
      if (jobs.empty()) break;
      Job job = std::move(jobs.front());
      jobs.pop_front();
      ++started;
      lock.unlock();
      job.run();
      lock.lock();
      ++done;
      changed.notify_all();
    }
    ended = true;
    changed.notify_all();
  }
};

ServerCalls::ServerCalls() : m_shared(std::make_shared<Shared>()) {
  try {
    m_thread = std::thread([shared = m_shared] { shared->Loop(); });
  } catch (const std::system_error&) {
    // No thread: the calls run on the caller's, as they always could.
  }
}

ServerCalls::~ServerCalls() { Finish(Clock::duration::zero()); }

bool ServerCalls::Run(Call call, Clock::duration limit) {
  if (!m_thread.joinable()) {
    call([](const std::function<void()>&) { return false; });
    return true;
  }
  // Whether the caller gave up waiting; read at the call's end, under the
  // lock that Finish takes to leave the calls behind.
  auto gaveUp = std::make_shared<bool>(false);
  std::weak_ptr<Shared> weak = m_shared;
  auto late = [weak, gaveUp](const std::function<void()>& tell) {
    const std::shared_ptr<Shared> shared = weak.lock();
    if (!shared) return false;
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (!*gaveUp || shared->leftBehind) return false;
    tell();
    return true;
  };
  unsigned long ticket;
  std::unique_lock<std::mutex> lock(m_shared->mutex);
  m_shared->jobs.push_back({[call = std::move(call), late] { call(late); }});
  ticket = m_shared->done + m_shared->jobs.size() + (m_shared->started - m_shared->done);
  m_shared->changed.notify_all();
  const bool inTime =
      m_shared->changed.wait_for(lock, limit, [&] { return m_shared->done >= ticket; });
  if (!inTime) {
    *gaveUp = true;
    m_shared->lateUntil = std::max(m_shared->lateUntil, ticket);
  }
  return inTime;
}

bool ServerCalls::Late() const {
  std::lock_guard<std::mutex> lock(m_shared->mutex);
  return m_shared->done < m_shared->lateUntil;
}

void ServerCalls::Post(std::function<void()> call) {
  if (!m_thread.joinable()) {
    call();
    return;
  }
  std::lock_guard<std::mutex> lock(m_shared->mutex);
  m_shared->jobs.push_back({std::move(call)});
  m_shared->changed.notify_all();
}

bool ServerCalls::Finish(Clock::duration limit) {
  if (!m_thread.joinable()) return true;
  std::unique_lock<std::mutex> lock(m_shared->mutex);
  m_shared->finishing = true;
  m_shared->changed.notify_all();
  const bool inTime = m_shared->changed.wait_for(lock, limit, [&] { return m_shared->ended; });
  if (!inTime) m_shared->leftBehind = true;
  lock.unlock();
  if (inTime) {
    m_thread.join();
  } else {
    m_thread.detach();
  }
  return inTime;
}
