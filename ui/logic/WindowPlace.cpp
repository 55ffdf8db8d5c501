#include "WindowPlace.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

const char kMaximized[] = " maximized";

}  // namespace

wxString FormatWindowPlace(const WindowPlace& place) {
  const wxRect& r = place.normal;
  return wxString::Format("%d %d %d %d%s", r.x, r.y, r.width, r.height,
                          place.maximized ? kMaximized : "");
}

std::optional<WindowPlace> ParseWindowPlace(const wxString& text) {
  std::string narrow = text.utf8_string();
  WindowPlace place;
  const std::string word = kMaximized;
  if (narrow.size() > word.size() &&
      narrow.compare(narrow.size() - word.size(), word.size(), word) == 0) {
    place.maximized = true;
    narrow.resize(narrow.size() - word.size());
  }
  int values[4];
  int used = 0;
  if (std::sscanf(narrow.c_str(), "%d %d %d %d%n", &values[0], &values[1], &values[2], &values[3],
                  &used) != 4 ||
      used != static_cast<int>(narrow.size())) {
    return std::nullopt;
  }
  if (values[2] <= 0 || values[3] <= 0) return std::nullopt;
  place.normal = wxRect(values[0], values[1], values[2], values[3]);
  return place;
}

WindowPlace PlaceToRemember(const wxRect& now, const wxRect& lastNormal, bool maximized,
                            bool fullScreen) {
  if (maximized || fullScreen) return WindowPlace{lastNormal, maximized};
  return WindowPlace{now, false};
}

namespace {

long Overlap(const wxRect& a, const wxRect& b) {
  const wxRect common = a.Intersect(b);
  if (common.IsEmpty()) return 0;
  return static_cast<long>(common.width) * common.height;
}

// `start` moved as little as it takes to lie within [low, low + room), or
// to `low` when it is larger than that.
int Within(int start, int length, int low, int room) {
  if (length >= room) return low;
  return std::clamp(start, low, low + room - length);
}

}  // namespace

wxRect PlaceOnScreens(const wxRect& stored, const std::vector<wxRect>& screens,
                      const wxSize& minSize) {
  wxRect place = stored;
  wxSize size = stored.GetSize();
  size.IncTo(minSize);
  place.SetSize(size);
  if (screens.empty()) return place;
  const wxRect* screen = &screens.front();
  long best = 0;
  for (const wxRect& candidate : screens) {
    const long overlap = Overlap(stored, candidate);
    if (overlap > best) {
      best = overlap;
      screen = &candidate;
    }
  }
  size.DecTo(screen->GetSize());
  size.IncTo(minSize);
  place.SetSize(size);
  place.x = Within(place.x, place.width, screen->x, screen->width);
  place.y = Within(place.y, place.height, screen->y, screen->height);
  return place;
}
