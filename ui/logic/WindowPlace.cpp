/*
 * Carries a window's place from one run to the next: picks the rectangle to keep, writes it as
 * text, reads it back and fits it to the screens present. Fitting chooses a screen by overlapping
 * area, then settles the size before the position, because the position depends on the size.
 */
#include "WindowPlace.h"

#include <algorithm>
#include <cstdio>

namespace {

// The leading space belongs to the suffix: stripping it leaves text that ends with the last
// number, as the length check in the parser needs.
const char kMaximized[] = " maximized";

}  // namespace

std::string FormatWindowPlace(const WindowPlace& place) {
  const PlaceRect& r = place.normal;
  std::string text = std::to_string(r.x) + " " + std::to_string(r.y) + " " +
                     std::to_string(r.width) + " " + std::to_string(r.height);
  if (place.maximized) text += kMaximized;
  return text;
}

std::optional<WindowPlace> ParseWindowPlace(const std::string& text) {
  std::string narrow = text;
  WindowPlace place;
  const std::string word = kMaximized;
  if (narrow.size() > word.size() &&
      narrow.compare(narrow.size() - word.size(), word.size(), word) == 0) {
    place.maximized = true;
    narrow.resize(narrow.size() - word.size());
  }
  int values[4];
  int used = 0;
  // %n stores how many characters were read and does not add to the count of 4. For "10 20 800
  // 600x" it gives 13 of 14, so the text is refused.
  if (std::sscanf(narrow.c_str(), "%d %d %d %d%n", &values[0], &values[1], &values[2], &values[3],
                  &used) != 4 ||
      used != static_cast<int>(narrow.size())) {
    return std::nullopt;
  }
  if (values[2] <= 0 || values[3] <= 0) return std::nullopt;
  place.normal = PlaceRect{values[0], values[1], values[2], values[3]};
  return place;
}

WindowPlace PlaceToRemember(const PlaceRect& now, const PlaceRect& lastNormal, bool maximized,
                            bool fullScreen) {
  if (maximized || fullScreen) return WindowPlace{lastNormal, maximized};
  return WindowPlace{now, false};
}

namespace {

// How far two spans [a, a + aLength) and [b, b + bLength) overlap.
long long Common(int a, int aLength, int b, int bLength) {
  const long long from = std::max<long long>(a, b);
  // Widened before adding, so an edge beyond the range of int does not overflow.
  const long long to =
      std::min(static_cast<long long>(a) + aLength, static_cast<long long>(b) + bLength);
  // Spans that lie apart count as 0. Otherwise a screen apart on both axes would give two negative
  // lengths, whose product looks like a real overlap.
  return std::max(to - from, 0LL);
}

long long Overlap(const PlaceRect& a, const PlaceRect& b) {
  return Common(a.x, a.width, b.x, b.width) * Common(a.y, a.height, b.y, b.height);
}

// `start` moved as little as it takes to lie within [low, low + room), or
// to `low` when it is larger than that.
int Within(int start, int length, int low, int room) {
  if (length >= room) return low;
  // The length is below the room here, so the bounds are in the order clamp requires. Start 1800,
  // length 400 in [0, 1920) gives 1520.
  return std::clamp(start, low, low + room - length);
}

}  // namespace

PlaceRect PlaceOnScreens(const PlaceRect& stored, const std::vector<PlaceRect>& screens,
                         const PlaceSize& minSize) {
  PlaceRect place = stored;
  place.width = std::max(stored.width, minSize.width);
  place.height = std::max(stored.height, minSize.height);
  if (screens.empty()) return place;
  const PlaceRect* screen = &screens.front();
  long long best = 0;
  for (const PlaceRect& candidate : screens) {
    const long long overlap = Overlap(stored, candidate);
    // Strictly greater, so a tie keeps the earlier screen and no overlap keeps the first.
    if (overlap > best) {
      best = overlap;
      screen = &candidate;
    }
  }
  // The minimum is applied last and wins: on a screen 800 wide, a minimum of 900 gives 900, and
  // Within then returns the screen's left edge.
  place.width = std::max(std::min(place.width, screen->width), minSize.width);
  place.height = std::max(std::min(place.height, screen->height), minSize.height);
  place.x = Within(place.x, place.width, screen->x, screen->width);
  place.y = Within(place.y, place.height, screen->y, screen->height);
  return place;
}
