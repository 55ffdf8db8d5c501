#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <optional>
#include <vector>

// The window's place on the desktop: where it is when it is not maximised
// (its outer frame, in the desktop's pixels), and whether it is maximised.
struct WindowPlace {
  wxRect normal;
  bool maximized = false;

  bool operator==(const WindowPlace& other) const {
    return normal == other.normal && maximized == other.maximized;
  }
};

// The place as it is remembered between runs: "x y width height", followed
// by " maximized" when it is.
wxString FormatWindowPlace(const WindowPlace& place);
// The place stored as above; none for anything else (a size must be
// positive).
std::optional<WindowPlace> ParseWindowPlace(const wxString& text);

// What to remember of the window as it closes, given where it is now, the
// last place it had while it was neither maximised nor full screen, and
// whether it is maximised or full screen now: a window that fills the screen
// comes back where it was before it did (maximised again if it was).
WindowPlace PlaceToRemember(const wxRect& now, const wxRect& lastNormal, bool maximized,
                            bool fullScreen);

// Where a window remembered at `stored` opens, given the work areas of the
// screens there are now (the primary first) and the smallest size its
// content takes: wholly on the screen it overlapped most (the primary when
// it overlaps none, as after a screen was unplugged), no larger than that
// screen unless its content needs more, and never smaller than its content.
wxRect PlaceOnScreens(const wxRect& stored, const std::vector<wxRect>& screens,
                      const wxSize& minSize);
