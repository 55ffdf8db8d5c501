#include "PortMatch.h"

#include <wx/regex.h>

#include "WinMmRules.h"

namespace {

// The name without ALSA's trailing " client:port" numbers, or empty when
// it has none.
wxString WithoutAlsaNumbers(const wxString& name) {
  static const wxRegEx numbers(" [0-9]+:[0-9]+$", wxRE_ADVANCED);
  wxString stripped = name;
  return numbers.Replace(&stripped, wxEmptyString, 1) == 1 ? stripped : wxString();
}

template <class Same>
int Find(const std::vector<wxString>& names, Same same) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (same(names[i])) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool HasAlsaNumbers(const wxString& name) { return !WithoutAlsaNumbers(name).empty(); }

int MatchPort(const std::vector<wxString>& names, const wxString& stored, PortNaming naming) {
  if (stored.empty()) return -1;
  if (naming == PortNaming::Windows) {
    // Device names come from UTF-16 text: always whole UTF-8.
    std::vector<std::string> devices;
    devices.reserve(names.size());
    for (const wxString& name : names) devices.push_back(name.utf8_string());
    return MatchDeviceName(devices, stored.utf8_string());
  }
  int found = Find(names, [&](const wxString& name) { return name == stored; });
  if (found < 0)
    found = Find(names, [&](const wxString& name) { return name.IsSameAs(stored, false); });
  const wxString base = WithoutAlsaNumbers(stored);
  if (found < 0 && !base.empty()) {
    found = Find(names, [&](const wxString& name) {
      const wxString other = WithoutAlsaNumbers(name);
      return !other.empty() && other.IsSameAs(base, false);
    });
  }
  return found;
}

int PortToOpen(const std::vector<wxString>& names, const RouteChoice& route) {
  if (route.noneChosen) return -1;
  int target = MatchPort(names, route.wanted, route.naming);
  if (target >= 0) return target;
  if (route.openAt >= 0) return route.openAt;
  target = MatchPort(names, route.lost, route.naming);
  if (target >= 0) return target;
  const bool neverChosen = route.wanted.empty() && route.lost.empty();
  if (route.input && !names.empty() && (route.startup || neverChosen)) return 0;
  return -1;
}

wxString IdleRouteStatus(const std::vector<wxString>& names, const RouteChoice& route) {
  const char* direction = route.input ? "Input" : "Output";
  if (!route.noneChosen && (!route.lost.empty() || !route.wanted.empty())) {
    const wxString& port = route.lost.empty() ? route.wanted : route.lost;
    return wxString::Format("%s port '%s' is gone; waiting for it", direction, port);
  }
  // No port of that kind at all: what is missing, and what to do.
  if (!route.noneChosen && names.empty()) {
    if (route.naming == PortNaming::Windows) {
      return route.input ? "No MIDI input device at all: connect the guitar; for a game on this "
                           "PC, install a loopback MIDI driver too (see the README)"
                         : "No MIDI output device at all: for a game on this PC, install a "
                           "loopback MIDI driver (see the README)";
    }
    return route.input ? "No MIDI input port at all: connect the guitar"
                       : "No MIDI output port at all: connect the receiver, or start the game "
                         "that takes the notes";
  }
  return route.input ? "No input port chosen; nothing is read"
                     : "No output port chosen; nothing is sent";
}
