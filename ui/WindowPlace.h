#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <optional>
#include <vector>

// The window's place on the desktop, remembered between runs as
// "x y width height" (its outer frame, in the desktop's pixels).
wxString FormatWindowPlace(const wxRect& place);
// The place stored as above; none for anything else (a size must be
// positive).
std::optional<wxRect> ParseWindowPlace(const wxString& text);

// Where a window remembered at `stored` opens, given the work areas of the
// screens there are now (the primary first) and the smallest size its
// content takes: wholly on the screen it overlapped most (the primary when
// it overlaps none, as after a screen was unplugged), no larger than that
// screen unless its content needs more, and never smaller than its content.
wxRect PlaceOnScreens(const wxRect& stored, const std::vector<wxRect>& screens,
                      const wxSize& minSize);
