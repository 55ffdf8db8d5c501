#pragma once

#include <vector>

void SleepFor(double seconds);

// The nearest-rank percentile `p` (0 to 1) of `values`, in any order; NaN
// when there are none.
double Percentile(std::vector<double> values, double p);
