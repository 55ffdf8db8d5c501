#pragma once

#include <wx/string.h>

#include <vector>

// The entry of `names` that the stored port name `stored` refers to, or -1.
// The same name first; then the same name ignoring case; then, for ALSA
// names, which end in the client and port numbers ("USB Guitar:USB Guitar
// MIDI 1 24:0") that change when a device is plugged in again, the same name
// ignoring case and those numbers. Of several that match alike, the first.
int MatchPort(const std::vector<wxString>& names, const wxString& stored);
