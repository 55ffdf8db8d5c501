// Stored filter values as the sliders show them.
#include <gtest/gtest.h>

#include <climits>

#include "FilterRange.h"

namespace {

// A stored number as the slider shows it and the engine gets it.
TEST(SliderValue, ClampsToTheSlidersRange) {
  const struct {
    long stored;
    int max;
    int value;
  } cases[] = {{0, kMaxMinLength, 0},
               {50, kMaxMinLength, 50},
               {200, kMaxMinLength, 200},
               {201, kMaxMinLength, 200},
               {-1, kMaxMinLength, 0},
               {LONG_MAX, kMaxMinLength, 200},
               {LONG_MIN, kMaxMinLength, 0},
               {127, kMaxMinVelocity, 127},
               {128, kMaxMinVelocity, 127},
               {40, kMaxMinVelocity, 40},
               {LONG_MAX / 2, kMaxMinVelocity, 127}};
  for (const auto& c : cases) EXPECT_EQ(SliderValue(c.stored, c.max), c.value) << c.stored;
}

}  // namespace
