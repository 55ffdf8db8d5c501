#include "Wait.h"

#include <chrono>
#include <sstream>
#include <thread>
#include <utility>

namespace {

std::function<void()> g_step;

// What is waited for comes from another thread or process: between two
// looks, the processor is left to it for a moment.
void Step() {
  if (g_step) g_step();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string Seconds(double seconds) {
  std::ostringstream text;
  text << seconds << " s";
  return text.str();
}

}  // namespace

void SetWaitStep(std::function<void()> step) { g_step = std::move(step); }

::testing::AssertionResult WaitFor(const std::function<bool()>& condition, const std::string& what,
                                   double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (condition()) return ::testing::AssertionSuccess();
    // The deadline is judged before the step, and the condition looked at
    // once more after it: a step that itself took long (the machine busy)
    // still gets its look.
    const bool late = std::chrono::steady_clock::now() > deadline;
    Step();
    if (late) {
      if (condition()) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "waited " << Seconds(seconds) << " for " << what;
    }
  }
}

::testing::AssertionResult HoldsFor(const std::function<bool()>& condition, const std::string& what,
                                    double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    if (!condition()) {
      return ::testing::AssertionFailure()
             << "no longer true within " << Seconds(seconds) << ": " << what;
    }
    Step();
  } while (std::chrono::steady_clock::now() < end);
  if (!condition()) {
    return ::testing::AssertionFailure()
           << "no longer true within " << Seconds(seconds) << ": " << what;
  }
  return ::testing::AssertionSuccess();
}
