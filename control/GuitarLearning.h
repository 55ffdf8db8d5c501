#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "Decode.h"
#include "Guitar.h"
#include "NoteEvent.h"

// Learning the guitar from a few plucks: which channel is which string and
// each string's open note from the open strings played once, then each
// string's minimum velocity from its softest notes. Plain decisions; the
// window feeds them the notes heard and applies what they decide. Texts in
// UTF-8.

inline constexpr int kChannelCount = 16;

// What was counted of the notes on one channel.
struct ChannelNotes {
  int lowest = kNoNote;  // input note numbers
  int highest = kNoNote;
  int distinct = 0;  // how many different notes
};

// Whether `note` counts on a channel that holds `counted`: the channel's
// notes must then still lie within the frets of one string (0 to 24).
bool WithinFrets(const ChannelNotes& counted, int note);

// What the first step makes of the channels heard.
struct LearnedStrings {
  enum class Verdict {
    Listening,   // fewer than six strings yet, nothing against them
    Complete,    // six channels in a row: the first channel and six tunings
    OneChannel,  // different notes over an octave and more, all on one channel
    NotInARow    // more than six channels, or channels further apart than six
  };
  LearnedStrings();

  Verdict verdict = Verdict::Listening;
  // The channel of string 1 (1 to 11) while any string is known; else 0.
  int firstChannel = 0;
  // Each string's open note (the lowest note of its channel), and its
  // channel (1 to 16); kNoNote and 0 for a string not heard.
  int tuning[kStringCount];
  int channel[kStringCount];
  int heard = 0;  // strings heard
  // Every channel heard, bit 0 is channel 1.
  std::uint32_t channels = 0;
};

// Which channel is which string. Six channels in a row are the six
// strings, the lowest of them string 1. Fewer may be any strings of a
// guitar whose six channels hold them: of those first channels, the one
// under which the notes lie nearest standard tuning, `current` (the first
// channel in use) when it is as near, or else the lowest.
LearnedStrings DecideStrings(const ChannelNotes channels[kChannelCount], int current);

// The minimum velocity that lets a string's softest note of the second step
// through: just below it, 0 to 126.
int LearnedMinVelocity(int softest);

// "1, 11–16": channels (bit 0 is channel 1), runs joined with a dash.
std::string ChannelList(std::uint32_t channels);

// One learning, from the first note to Done.
class GuitarLearner {
 public:
  enum class Step {
    Strings,  // "Play each open string once"
    Softness  // "Now pick each string as softly as you still want it heard"
  };

  // `firstChannel` is the first channel in use before learning.
  explicit GuitarLearner(int firstChannel);

  // One note-on heard, in the current step.
  void Hear(const HeardNote& note);

  Step CurrentStep() const { return m_step; }
  // The first step's verdict, kept through the second.
  const LearnedStrings& Strings() const { return m_strings; }
  // Moves on to the second step: only once the six strings are known.
  bool StartSoftness();
  // The second step: each string's minimum velocity from its softest note,
  // or kNoNote for a string not picked yet.
  int MinVelocity(int string) const;
  int Picked() const;

  // What the window shows: the step's words, and for each string what was
  // heard ("channel 11\ne1"; "softest 34\nmin 33"), and the line below.
  std::string StepText() const;
  std::string Cell(int string) const;
  std::string Message() const;
  // What the status line says after Done in the first step: which strings
  // were learned when not all six, or why nothing was; empty when the six
  // are set.
  std::string DoneMessage() const;

 private:
  void HearString(const HeardNote& note);
  void HearSoftness(const HeardNote& note);

  int m_current;
  Step m_step = Step::Strings;
  ChannelNotes m_channels[kChannelCount];
  std::bitset<128> m_notes[kChannelCount];
  LearnedStrings m_strings;
  // The last note that did not count, until one counts.
  std::string m_notCounted;
  int m_softest[kStringCount];
};
