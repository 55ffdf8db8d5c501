/*
 * Pauses the calling thread and picks percentiles from samples.
 */
#include "Timing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

void SleepFor(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  // For p = 0.5 and 5 values, ceil(2.5) = 3 gives index 2; p = 0 is raised to rank 1.
  const std::size_t rank = static_cast<std::size_t>(std::ceil(p * values.size()));
  return values[std::min(values.size(), std::max<std::size_t>(rank, 1)) - 1];
}
