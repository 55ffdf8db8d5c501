/*
 * Looks a stored port name up in a list by passes over the whole list, each looser than the last
 * and run only if nothing was found. An exact match far down therefore beats an earlier one that
 * differs in case.
 */
#include "PortMatch.h"

#include <wx/regex.h>

namespace {

// The name without ALSA's trailing " client:port" numbers, or empty when
// it has none.
wxString WithoutAlsaNumbers(const wxString& name) {
  static const wxRegEx numbers(" [0-9]+:[0-9]+$", wxRE_ADVANCED);
  wxString stripped = name;
  // "Synth 24:0" gives "Synth"; plain "Synth" gives an empty string.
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

int MatchPort(const std::vector<wxString>& names, const wxString& stored) {
  if (stored.empty()) return -1;
  int found = Find(names, [&](const wxString& name) { return name == stored; });
  if (found < 0)
    found = Find(names, [&](const wxString& name) { return name.IsSameAs(stored, false); });
  const wxString base = WithoutAlsaNumbers(stored);
  if (found < 0 && !base.empty()) {
    found = Find(names, [&](const wxString& name) {
      const wxString other = WithoutAlsaNumbers(name);
      // A name without numbers is passed over, even if it equals the base.
      return !other.empty() && other.IsSameAs(base, false);
    });
  }
  return found;
}
