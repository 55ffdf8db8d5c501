// The strings' texts: the monitor's notes, fates and hints.
#include <gtest/gtest.h>

#include "ChordQueue.h"
#include "NoteName.h"
#include "SentNotes.h"
#include "StringsText.h"

namespace {

// Pairs each fate with its short words and its full sentence. Note names count octaves from 24 as
// c0, so 69 is 5 * 12 + 9, an a, in octave 5 - 2 = 3: "a3".
TEST(StringsText, TheMonitorNamesEveryFate) {
  const struct {
    // The last number depends on the fate: the fret for Sent (5), the velocity for TooSoft (30),
    // and 0 in the other rows.
    MonitorEntry entry;
    const char* words;
    const char* sentence;
  } cases[] = {
      {{0, NoteFate::None, 0, 0}, "", "No note yet."},
      {{1, NoteFate::Held, 69, 0}, "held", "a3: held back for the minimum length."},
      {{2, NoteFate::Sent, 69, 5}, "fret 5", "a3: sent, fret 5."},
      {{3, NoteFate::TooShort, 40, 0}, "too short", "e1: too short, dropped as a ghost note."},
      {{4, NoteFate::TooSoft, 52, 30}, "too soft 30", "e2: too soft (velocity 30), dropped."},
      {{5, NoteFate::BelowOpen, 40, 0}, "below open", "e1: below the open string, dropped."},
      {{6, NoteFate::AboveTop, 127, 0}, "above 24", "g8: above fret 24, dropped."},
      {{7, NoteFate::Learning, 38, 0},
       "learning",
       "d1: heard while learning the guitar, not sent."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FateWords(c.entry), c.words);
    EXPECT_EQ(FateSentence(c.entry), c.sentence);
  }
}

TEST(StringsText, NotesOnOtherChannelsAreToldWithAHintWhenTheyLookLikeAGuitar) {
  // Bit n stands for channel n + 1, so six ones shifted by 10 fill bits 10 to 15.
  const std::uint32_t guitarHigh = 0x3Fu << 10;  // channels 11 to 16
  const struct {
    OffStringEntry entry;
    std::uint32_t seen;
    // The six strings take consecutive channels from this one. With 1, channel 10 is off the
    // strings, but channels 1 and 10 alone are no run of six, so that row expects no hint.
    int first;
    const char* message;
  } cases[] = {
      {{0, 0, 0}, 0, 1, ""},
      {{7, 12, 60},
       guitarHigh,
       1,
       "Channel 12 is not a string; notes on channels 11\u201316: set the first channel to 11."},
      {{7, 10, 60}, 1u << 9 | 1u, 1, "Notes on channel 10, which is not a string."},
      {{7, 2, 60},
       0x3Fu,
       11,
       "Channel 2 is not a string; notes on channels 1\u20136: set the first channel to 1."},
  };
  for (const auto& c : cases) EXPECT_EQ(OffStringMessage(c.entry, c.seen, c.first), c.message);
}

TEST(StringsText, AStringAnOctaveTooHighIsTold) {
  const struct {
    // Counted from 0, while the message counts from 1: 5 is told as "String 6".
    int string;
    MonitorEntry entry;
    // The hint needs a BelowOpen note exactly one or two octaves under this open note: 52 - 40 =
    // 12 and 88 - 64 = 24 give one, 52 - 39 = 13 does not.
    int tuning;
    const char* text;
    const char* message;
  } cases[] = {
      {5,
       {1, NoteFate::BelowOpen, 40, 0},
       52,
       "E2",
       "String 6 (tuned E2): notes arrive an octave below it: tuning an octave too high."},
      {0,
       {1, NoteFate::BelowOpen, 64, 0},
       88,
       "e5",
       "String 1 (tuned e5): notes arrive two octaves below it: tuning two octaves too high."},
      {5, {1, NoteFate::BelowOpen, 39, 0}, 52, "E2", ""},
      {5, {1, NoteFate::Sent, 40, 0}, 52, "E2", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OctaveMessage(c.string, c.entry, c.tuning, c.text), c.message);
}

TEST(StringsText, EveryPresetIsRecognisedAndParses) {
  for (int p = 0; p < kTuningPresetCount; ++p) {
    int tuning[kStringCount];
    for (int s = 0; s < kStringCount; ++s) {
      const auto note = ParseNoteName(kTuningPresets[p].notes[s]);
      // Must stop the test here, as the next line dereferences the optional.
      ASSERT_TRUE(note) << kTuningPresets[p].name;
      tuning[s] = *note;
    }
    // Also fails if two presets share the same six notes, since only one index can come back.
    EXPECT_EQ(MatchingPreset(tuning), p) << kTuningPresets[p].name;
  }
  // String 1, the highest, comes first.
  const int standard[kStringCount] = {64, 59, 55, 50, 45, 40};
  EXPECT_STREQ(kTuningPresets[MatchingPreset(standard)].name, "Standard");
  const int dropD[kStringCount] = {64, 59, 55, 50, 45, 38};
  EXPECT_STREQ(kTuningPresets[MatchingPreset(dropD)].name, "Drop D");
  const int halfDown[kStringCount] = {63, 58, 54, 49, 44, 39};
  EXPECT_STREQ(kTuningPresets[MatchingPreset(halfDown)].name, "Half step down");
  // E2 parses to 52, an octave above the standard 40; matching compares exact notes, not just
  // their letters.
  const int octaveUp[kStringCount] = {64, 59, 55, 50, 45, 52};
  EXPECT_EQ(MatchingPreset(octaveUp), -1) << "low string typed as E2";
}

}  // namespace
