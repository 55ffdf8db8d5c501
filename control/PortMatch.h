#pragma once

#include <wx/string.h>

#include <vector>

// How a system's port names change when a device comes again, which the
// last step of matching a stored name looks past.
enum class PortNaming {
  // ALSA names end in the client and port numbers ("USB Guitar:USB Guitar
  // MIDI 1 24:0"), which change when a device is plugged in again; JACK
  // names have none.
  Linux,
  // WinMM numbers a second device of one name in front ("2- USB Guitar"),
  // in the order the devices came in.
  Windows,
};

// The entry of `names` that the stored port name `stored` refers to, or -1.
// The same name first; then the same name ignoring case; then the same name
// ignoring case and the numbers `naming` says change. Of several that match
// alike, the first.
int MatchPort(const std::vector<wxString>& names, const wxString& stored,
              PortNaming naming = PortNaming::Linux);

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
  PortNaming naming = PortNaming::Linux;
};

// The entry of `names` to have open, or -1 for none. The remembered port
// whenever it is there; else what is open stays open; else the port that
// went away, when it is back. Nothing stands in for an output port: a
// message sent where nobody chose may reach a synthesizer as a command.
// Reading is harmless, so the input takes the first port at start-up or
// while nothing was ever chosen.
int PortToOpen(const std::vector<wxString>& names, const RouteChoice& route);

// What the status line says of a direction with no port open (no failure
// being reported): the port waited for, or what the player has to do; with
// no port of that kind at all, what is missing and how to get it.
wxString IdleRouteStatus(const std::vector<wxString>& names, const RouteChoice& route);
