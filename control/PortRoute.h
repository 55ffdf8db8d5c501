#pragma once

#include <wx/string.h>

#include <vector>

#include "PortMatch.h"

// One direction of the MIDI routing as the routing panel keeps it between
// looks at the port lists: what the player chose and what is waited for.
// The decisions alone; the panel does the opening and the showing.
struct PortRoute {
  explicit PortRoute(bool isInput, PortNaming names = PortNaming::Linux)
      : input(isInput), naming(names) {}

  // What to do when the port list was looked at.
  struct Look {
    int openAt = -1;        // the open port's entry in the names, or -1
    bool openGone = false;  // the open port is not listed: close it
    int target = -1;        // the entry to open (not the open one), or -1 for none
  };
  // Looks at `names` with the port `open` open (empty for none); the first
  // look is the one as the window is built. An open port that went away is
  // waited for from then on; nothing else is chosen in its place.
  Look Refresh(const std::vector<wxString>& names, const wxString& open, bool startup);

  // What the list selects while no port is being opened: the open port's
  // entry, kNoPortEntry when nothing is wanted, or -1 (nothing) while a
  // named port is awaited (entries count kNoPortEntry as 0); and what the
  // status slot says.
  struct View {
    int selection = -1;
    wxString status;
  };
  View Show(const std::vector<wxString>& names, int openAt) const;

  // The player chose kNoPortEntry: that direction stays closed, also
  // through a restart (remembered as an empty name).
  void ChooseNone();
  // The port `name` was opened (`opened`) or refused; `chosen` when the
  // player picked it. True when `name` is to be remembered: the player's
  // choice, opened or not, or the first port opened while nothing was
  // chosen, never a port opened because the remembered one is not there.
  bool Opened(const wxString& name, bool chosen, bool opened);
  // The status slot's text after the port was opened or refused.
  wxString OpenedStatus(bool opened) const;

  // The choice PortToOpen and IdleRouteStatus go by.
  RouteChoice Choice(int openAt, bool startup) const;

  bool input;
  PortNaming naming;
  wxString wanted;          // the stored or chosen port's name; empty when none yet
  wxString lost;            // a port that was open and went away
  bool noneChosen = false;  // the player chose kNoPortEntry
};
