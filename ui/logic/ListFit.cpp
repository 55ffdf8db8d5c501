/*
 * Shares a row's width among its lists, and words the tooltip that makes up for a name shown cut.
 * Widths are settled from the smallest demand to the largest, so that what a small list leaves
 * over raises the share of those after it.
 */
#include "ListFit.h"

#include <algorithm>
#include <numeric>

std::vector<int> FitListWidths(const std::vector<int>& wanted, const std::vector<int>& current,
                               int room, int least) {
  const std::size_t count = wanted.size();
  std::vector<int> demand(count);
  for (std::size_t i = 0; i < count; ++i) {
    demand[i] = std::max(wanted[i], i < current.size() ? current[i] : 0);
  }
  if (std::accumulate(demand.begin(), demand.end(), 0L) <= room) return demand;

  // The smallest demands first: each takes what it needs of an equal share
  // of what is left, and the rest share the remainder.
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return demand[a] < demand[b]; });
  std::vector<int> widths(count);
  long left = std::max(room, 0);
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = order[k];
    // With demands 100, 300 and 400 in a room of 600, the shares are 200, 250 and 250, giving
    // widths 100, 250 and 250.
    const long share = left / static_cast<long>(count - k);
    const int floor = std::min(wanted[i], least);
    widths[i] = std::max(static_cast<int>(std::min<long>(demand[i], share)), floor);
    left = std::max(left - widths[i], 0L);
  }
  return widths;
}

std::string PortListTip(const std::string& help, const std::string& chosen, bool cut) {
  if (!cut || chosen.empty()) return help;
  return chosen + "\n\n" + help;
}
