#include "PortRoute.h"

PortRoute::Look PortRoute::Refresh(const std::vector<wxString>& names, const wxString& open,
                                   bool startup) {
  Look look;
  for (std::size_t i = 0; i < names.size() && !open.empty(); ++i) {
    if (names[i] == open) look.openAt = static_cast<int>(i);
  }
  if (!open.empty() && look.openAt < 0) {
    look.openGone = true;
    lost = open;
  }
  const int target = PortToOpen(names, Choice(look.openAt, startup));
  if (target != look.openAt) look.target = target;
  return look;
}

PortRoute::View PortRoute::Show(const std::vector<wxString>& names, int openAt) const {
  View view;
  if (openAt >= 0) {
    view.selection = openAt + 1;
    return view;
  }
  const bool awaited = !noneChosen && (!wanted.empty() || !lost.empty());
  view.selection = awaited ? -1 : 0;
  view.status = IdleRouteStatus(names, Choice(openAt, false));
  return view;
}

void PortRoute::ChooseNone() {
  noneChosen = true;
  wanted.clear();
  lost.clear();
}

bool PortRoute::Opened(const wxString& name, bool chosen, bool opened) {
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

wxString PortRoute::OpenedStatus(bool opened) const {
  if (opened) return wxString();
  return input ? "Error: Unable to open input port" : "Error: Unable to open output port.";
}

RouteChoice PortRoute::Choice(int openAt, bool startup) const {
  RouteChoice choice;
  choice.input = input;
  choice.noneChosen = noneChosen;
  choice.wanted = wanted;
  choice.lost = lost;
  choice.openAt = openAt;
  choice.startup = startup;
  choice.naming = naming;
  return choice;
}
