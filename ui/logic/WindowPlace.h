#pragma once

#include <optional>
#include <string>
#include <vector>

// A rectangle on the desktop, in its pixels: what the window's frame and the
// screens' work areas are here (the window converts the toolkit's own).
struct PlaceRect {
  int x = 0, y = 0, width = 0, height = 0;

  bool operator==(const PlaceRect& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
  bool operator!=(const PlaceRect& other) const { return !(*this == other); }
};

// A size in the same pixels.
struct PlaceSize {
  int width = 0, height = 0;

  bool operator==(const PlaceSize& other) const {
    return width == other.width && height == other.height;
  }
  bool operator!=(const PlaceSize& other) const { return !(*this == other); }
};

// The window's place on the desktop: where it is when it is not maximised
// (its outer frame, in the desktop's pixels), and whether it is maximised.
struct WindowPlace {
  PlaceRect normal;
  bool maximized = false;

  bool operator==(const WindowPlace& other) const {
    return normal == other.normal && maximized == other.maximized;
  }
};

// The place as it is remembered between runs: "x y width height", followed
// by " maximized" when it is.
std::string FormatWindowPlace(const WindowPlace& place);
// The place stored as above; none for anything else (a size must be
// positive).
std::optional<WindowPlace> ParseWindowPlace(const std::string& text);

// What to remember of the window as it closes, given where it is now, the
// last place it had while it was neither maximised nor full screen, and
// whether it is maximised or full screen now: a window that fills the screen
// comes back where it was before it did (maximised again if it was).
WindowPlace PlaceToRemember(const PlaceRect& now, const PlaceRect& lastNormal, bool maximized,
                            bool fullScreen);

// Where a window remembered at `stored` opens, given the work areas of the
// screens there are now (the primary first) and the smallest size its
// content takes: wholly on the screen it overlapped most (the primary when
// it overlaps none, as after a screen was unplugged), no larger than that
// screen unless its content needs more, and never smaller than its content.
PlaceRect PlaceOnScreens(const PlaceRect& stored, const std::vector<PlaceRect>& screens,
                         const PlaceSize& minSize);
