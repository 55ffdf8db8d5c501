#include "StringsText.h"

#include "NoteName.h"

namespace {

wxString NameOf(int note) { return wxString::FromUTF8(NoteNameOf(note)); }

}  // namespace

wxString FateWords(const MonitorEntry& entry) {
  switch (entry.fate) {
    case NoteFate::None:
      return {};
    case NoteFate::Held:
      return "held";
    case NoteFate::Sent:
      return wxString::Format("fret %d", entry.value);
    case NoteFate::TooShort:
      return "too short";
    case NoteFate::TooSoft:
      return wxString::Format("too soft %d", entry.value);
    case NoteFate::BelowOpen:
      return "below open";
    case NoteFate::AboveTop:
      return wxString::Format("above %d", kMaxFret);
    case NoteFate::NotAString:
      return "not a string";
    case NoteFate::Learning:
      return "learning";
  }
  return {};
}

wxString FateSentence(const MonitorEntry& entry) {
  const wxString note = NameOf(entry.note);
  switch (entry.fate) {
    case NoteFate::None:
      return "No note yet.";
    case NoteFate::Held:
      return note + ": held back for the minimum length.";
    case NoteFate::Sent:
      return wxString::Format("%s: sent, fret %d.", note, entry.value);
    case NoteFate::TooShort:
      return note + ": too short, dropped as a ghost note.";
    case NoteFate::TooSoft:
      return wxString::Format("%s: too soft (velocity %d), dropped.", note, entry.value);
    case NoteFate::BelowOpen:
      return note + ": below the open string, dropped.";
    case NoteFate::AboveTop:
      return wxString::Format("%s: above fret %d, dropped.", note, kMaxFret);
    case NoteFate::NotAString:
      return note + ": not on a string's channel.";
    case NoteFate::Learning:
      return note + ": heard while learning the guitar, not sent.";
  }
  return {};
}

wxString OffStringMessage(const OffStringEntry& entry, std::uint32_t channelsSeen,
                          int firstChannel) {
  if (entry.serial == 0) return {};
  const int first = SuggestedFirstChannel(channelsSeen, firstChannel);
  if (first == 0)
    return wxString::Format("Notes on channel %d, which is not a string.", entry.channel);
  return wxString::Format(
      wxString::FromUTF8("Channel %d is not a string; notes on channels %d\u2013%d: set the "
                         "first channel to %d."),
      entry.channel, first, first + kStringCount - 1, first);
}

wxString OctaveMessage(int string, const MonitorEntry& entry, int tuning,
                       const wxString& tuningText) {
  if (entry.fate != NoteFate::BelowOpen) return {};
  const int octaves = OctavesTooHigh(entry.note, tuning);
  if (octaves == 0) return {};
  return wxString::Format("String %d (tuned %s): notes arrive %s below it: tuning %s too high.",
                          string + 1, tuningText, octaves == 1 ? "an octave" : "two octaves",
                          octaves == 1 ? "an octave" : "two octaves");
}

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
    for (int s = 0; s < kStringCount && same; ++s)
      same = ParseNoteName(kTuningPresets[p].notes[s]) == tuning[s];
    if (same) return p;
  }
  return -1;
}
