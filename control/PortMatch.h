#pragma once

#include <string>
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
// alike, the first. Names are UTF-8, as shown (ShownPortName).
int MatchPort(const std::vector<std::string>& names, const std::string& stored,
              PortNaming naming = PortNaming::Linux);

// Whether two names are the same but for the case of their letters: ASCII,
// Latin, Greek and Cyrillic letters, each as its small letter. Anything
// that is not UTF-8 is compared as it is.
bool SameIgnoringCase(const std::string& a, const std::string& b);

// Whether `name` ends in the client and port numbers of a sequencer port
// (" 24:0").
bool HasAlsaNumbers(const std::string& name);

// The first entry of each port list: no port in that direction.
inline constexpr char kNoPortEntry[] = "(none)";
