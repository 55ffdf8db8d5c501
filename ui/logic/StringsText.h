#pragma once

#include <cstdint>
#include <string>

#include "Guitar.h"
#include "NoteMonitor.h"

// What the window says about the strings: the string monitor's words, the
// hints for a guitar on other channels or tuned an octave too high, and the
// common tunings. Texts in UTF-8.

// The short words under a string's light: "fret 5", "too short",
// "too soft 30", "below open", "above 24", "held", "learning"; empty before
// any note.
std::string FateWords(const MonitorEntry& entry);
// The whole sentence, for the tooltip: "e1: sent, fret 0",
// "e1: too soft (velocity 30)", "e1: below the open string", ...
std::string FateSentence(const MonitorEntry& entry);

// For a note on a channel that is not a string: "Notes on channel 12, which
// is not a string.", or, when the channels seen look like a guitar on other
// channels, "Channel 12 is not a string; notes on channels 11–16: set the
// first channel to 11."; empty before any such note.
std::string OffStringMessage(const OffStringEntry& entry, std::uint32_t channelsSeen,
                             int firstChannel);

// For a string whose latest note lies exactly one or two octaves below its
// tuning: "String 6 (tuned e2): notes arrive an octave below it: tuning an
// octave too high."; empty otherwise. `tuningText` is the entry's text.
std::string OctaveMessage(int string, const MonitorEntry& entry, int tuning,
                          const std::string& tuningText);

// A common tuning, as note names for string index 0 (string 1) to 5.
struct TuningPreset {
  const char* name;
  const char* notes[kStringCount];
};
inline constexpr int kTuningPresetCount = 9;
extern const TuningPreset kTuningPresets[kTuningPresetCount];

// The preset whose notes the six tunings (note numbers, string index 0 to
// 5) are, or -1 for none.
int MatchingPreset(const int tuning[kStringCount]);
