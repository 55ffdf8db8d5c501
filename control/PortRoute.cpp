/*
 * Decides which port one direction should have open as the list of ports changes, and what the
 * window says about it. Refresh compares the open port with the current names and reports what to
 * switch to; the result of an attempt comes back through Opened, which updates the state that the
 * next Refresh uses. That state is `wanted`, the port to prefer, `lost`, the one that disappeared
 * while open, and `noneChosen`, which overrules both.
 */
#include "PortRoute.h"

PortRoute::Look PortRoute::Refresh(const std::vector<std::string>& names, const std::string& open,
                                   bool startup) {
  Look look;
  for (std::size_t i = 0; i < names.size() && !open.empty(); ++i) {
    if (names[i] == open) look.openAt = static_cast<int>(i);
  }
  if (!open.empty() && look.openAt < 0) {
    look.openGone = true;
    // Must be set before PortToOpen runs, which looks for this name when the wanted port is not
    // there.
    lost = open;
  }
  const int target = PortToOpen(names, look.openAt, startup);
  if (target != look.openAt) look.target = target;
  return look;
}

int PortRoute::PortToOpen(const std::vector<std::string>& names, int openAt, bool startup) const {
  if (noneChosen) return -1;
  // The wanted port comes before the open one, so it is taken back when it returns. With names A
  // and B, A open and B wanted, the answer is 1; without B it stays 0.
  int target = MatchPort(names, wanted, naming);
  if (target >= 0) return target;
  if (openAt >= 0) return openAt;
  target = MatchPort(names, lost, naming);
  if (target >= 0) return target;
  // Only an input falls back to the first port unasked; an output waits for a choice.
  const bool neverChosen = wanted.empty() && lost.empty();
  if (Input() && !names.empty() && (startup || neverChosen)) return 0;
  return -1;
}

PortRoute::View PortRoute::Show(const std::vector<std::string>& names, int openAt) const {
  View view;
  if (openAt >= 0) {
    // Entry 0 is "(none)", so port 2 of the names is entry 3.
    view.selection = openAt + 1;
    return view;
  }
  const bool awaited = !noneChosen && (!wanted.empty() || !lost.empty());
  view.selection = awaited ? -1 : 0;
  view.status = IdleStatus(names);
  return view;
}

std::string PortRoute::IdleStatus(const std::vector<std::string>& names) const {
  if (!noneChosen && (!lost.empty() || !wanted.empty())) {
    // The port that went away last is named in preference to the wanted one.
    const std::string& port = lost.empty() ? wanted : lost;
    return std::string(Input() ? "Input" : "Output") + " port '" + port +
           "' is gone; waiting for it";
  }
  // No port of that kind at all: what is missing, and what to do.
  if (!noneChosen && names.empty()) {
    if (naming == PortNaming::Windows) {
      return Input() ? "No MIDI input device at all: connect the guitar; for a game on this "
                       "PC, install a loopback MIDI driver too (see the README)"
                     : "No MIDI output device at all: for a game on this PC, install a "
                       "loopback MIDI driver (see the README)";
    }
    return Input() ? "No MIDI input port at all: connect the guitar"
                   : "No MIDI output port at all: connect the receiver, or start the game "
                     "that takes the notes";
  }
  return Input() ? "No input port chosen; nothing is read"
                 : "No output port chosen; nothing is sent";
}

void PortRoute::ChooseNone() {
  // The flag is needed besides the cleared names, which alone would look like never having chosen
  // and let PortToOpen take the first input.
  noneChosen = true;
  wanted.clear();
  lost.clear();
}

bool PortRoute::Opened(const std::string& name, bool chosen, bool opened) {
  const bool remember = chosen || (wanted.empty() && !noneChosen);
  if (chosen) {
    wanted = name;
    noneChosen = false;
  }
  // The player's choice is kept whatever the system does with it: a port
  // that refused, or a server that did not answer in time, is tried again,
  // and after a restart too.
  if (!opened) return chosen;
  lost.clear();
  if (remember) wanted = name;
  return remember;
}

std::string PortRoute::OpenedStatus(bool opened) const {
  if (opened) return std::string();
  return Input() ? "Error: Unable to open input port" : "Error: Unable to open output port.";
}
