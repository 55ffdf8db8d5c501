#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "Wait.h"

// Ends something (deletes an engine, say) on a thread of its own and waits
// for it a bounded time, so that an end that never comes is a failure with
// a message rather than a test that hangs. A later Wait waits again for the
// same end; an end still under way when the stop goes is left to itself:
// nothing can stop it.
class BoundedStop {
 public:
  BoundedStop() = default;
  BoundedStop(const BoundedStop&) = delete;
  BoundedStop& operator=(const BoundedStop&) = delete;
  ~BoundedStop() {
    if (m_thread.joinable()) m_thread.detach();
  }

  // Runs `end`; false, and nothing run, while an earlier end is under way.
  bool Begin(std::function<void()> end) {
    if (m_thread.joinable()) return false;
    m_ended = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([end = std::move(end), flag = m_ended] {
      end();
      *flag = true;
    });
    return true;
  }

  // Waits up to `seconds` for the end begun, failing with `what`; succeeds
  // at once when none is under way.
  ::testing::AssertionResult Wait(const std::string& what, double seconds = kPatience) {
    if (!m_thread.joinable()) return ::testing::AssertionSuccess();
    ::testing::AssertionResult ended =
        WaitFor([flag = m_ended] { return flag->load(); }, what, seconds);
    if (ended) m_thread.join();
    return ended;
  }

 private:
  std::thread m_thread;
  std::shared_ptr<std::atomic<bool>> m_ended;
};
