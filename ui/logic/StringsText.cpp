/*
 * Puts the string monitor's entries into words and matches a tuning against a table of presets. An
 * entry's fate picks the text and also decides what its value means: a fret for a sent note, a
 * velocity for one that was too soft. The two hint functions return an empty string when there is
 * nothing to say, so a caller can show their result as it is.
 */
#include "StringsText.h"

#include "NoteName.h"

namespace {

std::string Number(int value) { return std::to_string(value); }

}  // namespace

std::string FateWords(const MonitorEntry& entry) {
  switch (entry.fate) {
    case NoteFate::None:
      return {};
    case NoteFate::Held:
      return "held";
    case NoteFate::Sent:
      return "fret " + Number(entry.value);
    case NoteFate::TooShort:
      return "too short";
    case NoteFate::TooSoft:
      return "too soft " + Number(entry.value);
    case NoteFate::BelowOpen:
      return "below open";
    case NoteFate::AboveTop:
      return "above " + Number(kMaxFret);
    case NoteFate::NotAString:
      return "not a string";
    case NoteFate::Learning:
      return "learning";
  }
  // The switch has no default, so a compiler can warn when a new fate is left out; this return
  // covers a value that is none of the enumerators.
  return {};
}

std::string FateSentence(const MonitorEntry& entry) {
  const std::string note = NoteNameOf(entry.note);
  switch (entry.fate) {
    case NoteFate::None:
      return "No note yet.";
    case NoteFate::Held:
      return note + ": held back for the minimum length.";
    case NoteFate::Sent:
      return note + ": sent, fret " + Number(entry.value) + ".";
    case NoteFate::TooShort:
      return note + ": too short, dropped as a ghost note.";
    case NoteFate::TooSoft:
      return note + ": too soft (velocity " + Number(entry.value) + "), dropped.";
    case NoteFate::BelowOpen:
      return note + ": below the open string, dropped.";
    case NoteFate::AboveTop:
      return note + ": above fret " + Number(kMaxFret) + ", dropped.";
    case NoteFate::NotAString:
      return note + ": not on a string's channel.";
    case NoteFate::Learning:
      return note + ": heard while learning the guitar, not sent.";
  }
  return {};
}

std::string OffStringMessage(const OffStringEntry& entry, std::uint32_t channelsSeen,
                             int firstChannel) {
  if (entry.serial == 0) return {};
  const int first = SuggestedFirstChannel(channelsSeen, firstChannel);
  // 0 stands for no suggestion. Otherwise the range covers one channel per string: a first channel
  // of 11 with six strings ends at 11 + 6 - 1 = 16.
  if (first == 0) return "Notes on channel " + Number(entry.channel) + ", which is not a string.";
  return "Channel " + Number(entry.channel) + " is not a string; notes on channels " +
         Number(first) + "\u2013" + Number(first + kStringCount - 1) +
         ": set the first channel to " + Number(first) + ".";
}

std::string OctaveMessage(int string, const MonitorEntry& entry, int tuning,
                          const std::string& tuningText) {
  if (entry.fate != NoteFate::BelowOpen) return {};
  const int octaves = OctavesTooHigh(entry.note, tuning);
  if (octaves == 0) return {};
  // Any count other than 1 reads as two octaves, so this relies on OctavesTooHigh giving nothing
  // beyond 0, 1 or 2.
  const std::string howFar = octaves == 1 ? "an octave" : "two octaves";
  return "String " + Number(string + 1) + " (tuned " + tuningText + "): notes arrive " + howFar +
         " below it: tuning " + howFar + " too high.";
}
// MatchingPreset returns an index into this table, so reordering rows changes what its results
// mean. Fewer rows than kTuningPresetCount would leave null pointers at the end.
const TuningPreset kTuningPresets[kTuningPresetCount] = {
    {"Standard", {"e3", "b2", "g2", "d2", "a1", "e1"}},
    {"Drop D", {"e3", "b2", "g2", "d2", "a1", "d1"}},
    {"Half step down", {"eb3", "bb2", "gb2", "db2", "ab1", "eb1"}},
    {"Whole step down", {"d3", "a2", "f2", "c2", "g1", "d1"}},
    {"Drop C", {"d3", "a2", "f2", "c2", "g1", "c1"}},
    {"DADGAD", {"d3", "a2", "g2", "d2", "a1", "d1"}},
    {"Open G", {"d3", "b2", "g2", "d2", "g1", "d1"}},
    {"Open D", {"d3", "a2", "f#2", "d2", "a1", "d1"}},
    {"Open E", {"e3", "b2", "g#2", "e2", "b1", "e1"}},
};

int MatchingPreset(const int tuning[kStringCount]) {
  for (int p = 0; p < kTuningPresetCount; ++p) {
    bool same = true;
    // Compares note numbers, not spellings, and stops at the first string that differs. A Drop D
    // tuning fits Standard up to index 5, fails there, and matches the next row, giving 1.
    for (int s = 0; s < kStringCount && same; ++s)
      same = ParseNoteName(kTuningPresets[p].notes[s]) == tuning[s];
    if (same) return p;
  }
  return -1;
}
