#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The calls that wait on a MIDI server's answer (connecting, disconnecting,
// closing), run one after another on a thread of their own: a server that
// stops answering (stopped with SIGSTOP, held in a debugger, stalled) holds
// that thread, never the caller's. The caller waits for a call's end for a
// while at most; one that ends later is told it came too late, so that it
// can undo what nobody waits for any more. Run, Late and Post may come
// from any thread until Finish, which runs on the owner's.
class ServerCalls {
 public:
  using Clock = std::chrono::steady_clock;

  ServerCalls();
  // Finish(0) unless Finish was called.
  ~ServerCalls();
  ServerCalls(const ServerCalls&) = delete;
  ServerCalls& operator=(const ServerCalls&) = delete;

  // What a call run by Run learns at its end: whether its caller gave up
  // waiting for it. `tell` (the call's word of what it undid) then runs,
  // unless Finish has left the calls behind: true when it ran.
  using IfLate = std::function<bool(const std::function<void()>& tell)>;
  // Runs `call(ifLate)` on the calls' thread after the calls before it and
  // waits for its end for `limit` at most. True when it ended in time; when
  // it did not, it still runs.
  using Call = std::function<void(const IfLate& ifLate)>;
  bool Run(Call call, Clock::duration limit);
  // Whether a call that Run stopped waiting for has not ended yet: the
  // server still holds it.
  bool Late() const;
  // Runs `call` after the calls before it, without waiting for it.
  void Post(std::function<void()> call);
  // Runs what was posted and ends the thread, waiting `limit` at most. False
  // when the calls did not end in time: the thread is then left to end by
  // itself once the server answers, and asks nothing of this object.
  bool Finish(Clock::duration limit);

 private:
  struct Shared;
  std::shared_ptr<Shared> m_shared;
  std::thread m_thread;
};
