#pragma once

#include <string>
#include <vector>

#include "Direction.h"
#include "PortMatch.h"

// One direction of the MIDI routing as it is kept between looks at the
// port lists: what the player chose and what is waited for. The decisions
// alone; PortRouting does the opening and the telling. Names are as shown
// (ShownPortName).
struct PortRoute {
  explicit PortRoute(Direction way, PortNaming names = PortNaming::Linux)
      : direction(way), naming(names) {}

  bool Input() const { return direction == Direction::Input; }

  // What to do when the port list was looked at.
  struct Look {
    int openAt = -1;        // the open port's entry in the names, or -1
    bool openGone = false;  // the open port is not listed: close it
    int target = -1;        // the entry to open (not the open one), or -1 for none
  };
  // Looks at `names` with the port `open` open (empty for none); the first
  // look is the one at start-up. An open port that went away is waited for
  // from then on; nothing else is chosen in its place.
  Look Refresh(const std::vector<std::string>& names, const std::string& open, bool startup);

  // The entry of `names` to have open, or -1 for none, with the port at
  // `openAt` open (-1 for none). The remembered port whenever it is there;
  // else what is open stays open; else the port that went away, when it is
  // back. Nothing stands in for an output port: a message sent where nobody
  // chose may reach a synthesizer as a command. Reading is harmless, so the
  // input takes the first port at start-up or while nothing was ever chosen.
  int PortToOpen(const std::vector<std::string>& names, int openAt, bool startup) const;

  // What the list selects while no port is being opened: the open port's
  // entry, kNoPortEntry when nothing is wanted, or -1 (nothing) while a
  // named port is awaited (entries count kNoPortEntry as 0); and what the
  // status says.
  struct View {
    int selection = -1;
    std::string status;
  };
  View Show(const std::vector<std::string>& names, int openAt) const;

  // What the status says of the direction with no port open (no failure
  // being told): the port waited for, or what the player has to do; with no
  // port of that kind at all, what is missing and how to get it.
  std::string IdleStatus(const std::vector<std::string>& names) const;

  // The player chose kNoPortEntry: that direction stays closed, also
  // through a restart (remembered as an empty name).
  void ChooseNone();
  // The port `name` was opened (`opened`) or refused; `chosen` when the
  // player picked it. True when `name` is to be remembered: the player's
  // choice, opened or not, or the first port opened while nothing was
  // chosen, never a port opened because the remembered one is not there.
  bool Opened(const std::string& name, bool chosen, bool opened);
  // The status's text after the port was opened or refused.
  std::string OpenedStatus(bool opened) const;

  Direction direction;
  PortNaming naming;
  std::string wanted;       // the stored or chosen port's name; empty when none yet
  std::string lost;         // a port that was open and went away
  bool noneChosen = false;  // the player chose kNoPortEntry
};
