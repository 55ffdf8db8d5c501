#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

// How long a test waits for what another thread, another process, the JACK
// server or the display does before it gives up. Far beyond what any of it
// takes on a loaded machine: only something that never comes reaches it, so
// it costs nothing when the test passes.
inline constexpr double kPatience = 20.0;

// Looks at `condition` until it holds, for at most `seconds`. Between two
// looks it runs the step set with SetWaitStep (a window test runs the
// toolkit's pending events there), or else sleeps a millisecond. When the
// deadline passes it fails, saying what it waited for:
//
//   EXPECT_TRUE(WaitFor([&] { return Connected(); }, "the guitar connected"));
::testing::AssertionResult WaitFor(const std::function<bool()>& condition, const std::string& what,
                                   double seconds = kPatience);

// Waits until `get()` equals `expected`; a failure also shows the last value
// seen and the one expected.
template <class Get, class T>
::testing::AssertionResult WaitForValue(Get get, const T& expected, const std::string& what,
                                        double seconds = kPatience) {
  auto last = get();
  ::testing::AssertionResult result = WaitFor(
      [&] {
        last = get();
        return last == expected;
      },
      what, seconds);
  if (!result) {
    result << "\n  last seen: " << ::testing::PrintToString(last)
           << "\n  expected:  " << ::testing::PrintToString(expected);
  }
  return result;
}

// Watches `condition` for `seconds`, running the same step between looks,
// and fails at the first look where it does not hold: for what must not
// happen (a message to a port nobody chose), which no event can announce.
::testing::AssertionResult HoldsFor(const std::function<bool()>& condition, const std::string& what,
                                    double seconds);

// What WaitFor and HoldsFor run between two looks; an empty function
// restores the short sleep.
void SetWaitStep(std::function<void()> step);
