#pragma once

#include <wx/string.h>

#include <vector>

// The entry of `names` that the stored port name `stored` refers to, or -1.
// The same name first; then the same name ignoring case; then, for ALSA
// names, which end in the client and port numbers ("USB Guitar:USB Guitar
// MIDI 1 24:0") that change when a device is plugged in again, the same name
// ignoring case and those numbers. Of several that match alike, the first.
int MatchPort(const std::vector<wxString>& names, const wxString& stored);

// Whether `name` ends in the client and port numbers of a sequencer port
// (" 24:0").
bool HasAlsaNumbers(const wxString& name);

// The first entry of each port list: no port in that direction.
inline constexpr char kNoPortEntry[] = "(none)";

// What one direction's port choice goes by when its list is looked at.
struct RouteChoice {
  bool input = true;
  bool noneChosen = false;  // the player chose kNoPortEntry (remembered as an empty name)
  wxString wanted;          // the stored or chosen port; empty when none yet
  wxString lost;            // a port that was open and went away
  int openAt = -1;          // the open port's entry in the names, or -1
  bool startup = false;     // the first look, as the window is built
};

// The entry of `names` to have open, or -1 for none. The remembered port
// whenever it is there; else what is open stays open; else the port that
// went away, when it is back. Nothing stands in for an output port: a
// message sent where nobody chose may reach a synthesizer as a command.
// Reading is harmless, so the input takes the first port at start-up or
// while nothing was ever chosen.
int PortToOpen(const std::vector<wxString>& names, const RouteChoice& route);

// What the status line says of a direction with no port open (no failure
// being reported): the port waited for, or what the player has to do.
wxString IdleRouteStatus(const std::vector<wxString>& names, const RouteChoice& route);
