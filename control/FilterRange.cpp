/*
 * Limits a stored number to a slider's range: 500 with a max of 200 gives 200, and -3 gives 0.
 */
#include "FilterRange.h"

#include <algorithm>

// Clamps as a long before narrowing, so a huge number can't wrap round in the cast.
int SliderValue(long stored, int max) {
  return static_cast<int>(std::clamp(stored, 0L, static_cast<long>(max)));
}
