// Learning the guitar from a few plucks: which channel is which string, the
// open notes, the words when it cannot finish, and the minimum velocities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuitarLearning.h"
#include "NoteName.h"

namespace {

// A note-on as the player counts channels, from 1.
struct Pluck {
  int channel;
  // A MIDI note number. The names in the expected texts put 60 in octave 3, so 64 is e3 and 38 is
  // d1.
  int note;
  // Left out by the cases that learn the strings, where loudness plays no part; the softness steps
  // set it.
  int velocity = 100;
};

// The learner takes channels from 0, so channel 16 becomes 15. A channel of 0 would wrap to 255 in
// the cast, so plucks have to stay within 1 to 16.
HeardNote Heard(const Pluck& p) {
  return HeardNote{static_cast<std::uint8_t>(p.channel - 1), static_cast<std::uint8_t>(p.note),
                   static_cast<std::uint8_t>(p.velocity)};
}

// Feeds a learner that may already have heard something, so plucks add up over several calls.
// Their order can matter, as a note is judged against those heard before it on its channel.
void HearAll(GuitarLearner& learner, const std::vector<Pluck>& plucks) {
  for (const Pluck& p : plucks) learner.Hear(Heard(p));
}

// The tunings learned, string 6 first as the window shows them; "-" for a
// string not heard.
std::string Tunings(const LearnedStrings& learned) {
  std::string text;
  // Index 0 is string 1, the highest, so counting down puts string 6 first.
  for (int s = kStringCount - 1; s >= 0; --s) {
    if (!text.empty()) text += " ";
    text += learned.tuning[s] == kNoNote ? "-" : NoteNameOf(learned.tuning[s]);
  }
  return text;
}

// The open strings of drop D, string 6 (d1) first, on channels 16 down to
// 11: as a guitar on channels 11 to 16 sends them, played low to high.
const std::vector<Pluck> kDropDOn11 = {{16, 38}, {15, 45}, {14, 50}, {13, 55}, {12, 59}, {11, 64}};

using Verdict = LearnedStrings::Verdict;

struct StringsCase {
  const char* what;
  int current;  // the first channel in use before learning
  std::vector<Pluck> plucks;
  // OneChannel needs notes too far apart for one string: 40 to 55 on channel 1 spans 15 semitones,
  // while 40 to 51 spans 11 and is taken as one string being fretted. Once reached it stays, even
  // when six proper channels follow. NotInARow does not wait for six strings: channels 1 and 8
  // cannot lie within six in a row, so two plucks settle it.
  Verdict verdict;
  // 0 when there is none to name. With some strings heard, the six channels must hold all that
  // were used, and the notes decide between what is left. Note 57 on channel 3 is two semitones
  // from string 3 (55) if the first channel is 1, and two from string 2 (59) if it is 2. That tie
  // goes to the channel in use, or to the lower when neither is.
  int firstChannel;
  // In the form Tunings gives. Dashes throughout for OneChannel and NotInARow, although notes were
  // heard, since no channel can then be tied to a string.
  const char* tunings;
  // Speaks of the latest note once the guitar is known: a refused note puts its reason here, and
  // the next one that counts brings the progress text back.
  const char* message;
};

// The descriptions hold spaces and commas, which googletest does not take in test names, so they
// are printed with the parameter instead.
void PrintTo(const StringsCase& c, std::ostream* os) { *os << c.what; }

class StringsLearnTest : public ::testing::TestWithParam<StringsCase> {};

TEST_P(StringsLearnTest, Decides) {
  const StringsCase& c = GetParam();
  GuitarLearner learner(c.current);
  HearAll(learner, c.plucks);
  // Fetched after the last pluck: the cases check where the learner ended, not each step on the
  // way.
  const LearnedStrings& learned = learner.Strings();
  EXPECT_EQ(learned.verdict, c.verdict);
  EXPECT_EQ(learned.firstChannel, c.firstChannel);
  EXPECT_EQ(Tunings(learned), c.tunings);
  EXPECT_EQ(learner.Message(), c.message);
  // Holds for Complete as well: hearing all six strings does not leave the first step,
  // StartSoftness does.
  EXPECT_EQ(learner.StepText(), "Play each open string once");
}

// Takes the first list by value, so appending does not touch the shared kDropDOn11.
std::vector<Pluck> Join(std::vector<Pluck> a, const std::vector<Pluck>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each channel keeps its lowest note as the open string, so 41 and 43 before 38 do no harm. The
// limit is 24 frets either way: 38 + 25 = 63 is refused on channel 16, and 39 is refused after 64,
// which leaves e3 as the tuning. Channels 13 to 16 fit only a first channel of 11, since 12 would
// need a channel 17. Channels 2 to 5 fit both 1 and 2, and 64, 59, 55 and 50, the usual strings 1
// to 4, decide for 2.
INSTANTIATE_TEST_SUITE_P(
    OpenStrings, StringsLearnTest,
    ::testing::Values(
        StringsCase{"nothing yet", 1, {}, Verdict::Listening, 0, "- - - - - -", ""},
        StringsCase{"drop D on 11 to 16", 1, kDropDOn11, Verdict::Complete, 11, "d1 a1 d2 g2 b2 e3",
                    "First channel 11 and the six tunings are set. Next: each string's softest "
                    "note."},
        StringsCase{"standard on 1 to 6, in any order",
                    11,
                    {{3, 55}, {1, 64}, {6, 40}, {2, 59}, {5, 45}, {4, 50}},
                    Verdict::Complete,
                    1,
                    "e1 a1 d2 g2 b2 e3",
                    "First channel 1 and the six tunings are set. Next: each string's softest "
                    "note."},
        StringsCase{"a fretted note by mistake, then the open string: the lowest counts", 1,
                    Join({{16, 41}, {16, 43}}, kDropDOn11), Verdict::Complete, 11,
                    "d1 a1 d2 g2 b2 e3",
                    "First channel 11 and the six tunings are set. Next: each string's softest "
                    "note."},
        StringsCase{"four strings of 11 to 16, first channel 1 in use",
                    1,
                    {{11, 64}, {12, 59}, {13, 55}, {14, 50}},
                    Verdict::Listening,
                    11,
                    "- - d2 g2 b2 e3",
                    "4 of 6 strings heard."},
        StringsCase{"the low four of 11 to 16: only 11 holds channel 16",
                    1,
                    {{16, 40}, {15, 45}, {14, 50}, {13, 55}},
                    Verdict::Listening,
                    11,
                    "e1 a1 d2 g2 - -",
                    "4 of 6 strings heard."},
        StringsCase{"strings 1 to 4 on channels 2 to 5: the notes tell the first channel",
                    1,
                    {{2, 64}, {3, 59}, {4, 55}, {5, 50}},
                    Verdict::Listening,
                    2,
                    "- - d2 g2 b2 e3",
                    "4 of 6 strings heard."},
        StringsCase{"as near under 1 and 2: the one in use",
                    2,
                    {{3, 57}},
                    Verdict::Listening,
                    2,
                    "- - - - a2 -",
                    "1 of 6 strings heard."},
        StringsCase{"as near under 1 and 2, neither in use: the lower",
                    5,
                    {{3, 57}},
                    Verdict::Listening,
                    1,
                    "- - - a2 - -",
                    "1 of 6 strings heard."},
        StringsCase{"every string on one channel: learning cannot finish", 1,
                    Join({{1, 40}, {1, 45}, {1, 50}, {1, 55}}, kDropDOn11), Verdict::OneChannel, 0,
                    "- - - - - -",
                    "Your guitar sends every string on one channel: switch it to one channel per "
                    "string"},
        StringsCase{"one channel, four notes within an octave: one string fretted",
                    1,
                    {{1, 40}, {1, 42}, {1, 45}, {1, 51}},
                    Verdict::Listening,
                    1,
                    "- - - - - e1",
                    "1 of 6 strings heard."},
        StringsCase{"one channel, but a fretted note by mistake: one string",
                    1,
                    {{1, 64}, {1, 66}},
                    Verdict::Listening,
                    1,
                    "- - - - - e3",
                    "1 of 6 strings heard."},
        StringsCase{"another source on channel 1 before the guitar is known", 1,
                    Join({{1, 72}}, kDropDOn11), Verdict::NotInARow, 0, "- - - - - -",
                    "Notes came on channels 1, 11\u201316: a guitar sends its strings on six "
                    "channels in a row. Cancel, and learn again with only the guitar playing."},
        StringsCase{"six channels with a gap",
                    1,
                    {{1, 64}, {2, 59}, {3, 55}, {4, 50}, {5, 45}, {7, 40}},
                    Verdict::NotInARow,
                    0,
                    "- - - - - -",
                    "Notes came on channels 1\u20135, 7: a guitar sends its strings on six "
                    "channels in a row. Cancel, and learn again with only the guitar playing."},
        StringsCase{"two channels further apart than a guitar's",
                    1,
                    {{1, 64}, {8, 40}},
                    Verdict::NotInARow,
                    0,
                    "- - - - - -",
                    "Notes came on channels 1, 8: a guitar sends its strings on six channels in "
                    "a row. Cancel, and learn again with only the guitar playing."},
        StringsCase{"another source once the guitar is known: not counted", 1,
                    Join(kDropDOn11, {{1, 72}, {10, 30}}), Verdict::Complete, 11,
                    "d1 a1 d2 g2 b2 e3",
                    "Notes on channel 10 are not the guitar's (channels 11\u201316): not "
                    "counted."},
        StringsCase{"a note too far above a string's lowest: not counted", 1,
                    Join(kDropDOn11, {{16, 38 + 25}}), Verdict::Complete, 11, "d1 a1 d2 g2 b2 e3",
                    "d#3 on channel 16 is more than 24 frets from d1, heard there before: not on "
                    "one string, not counted."},
        StringsCase{"a note too far below: not counted, the tuning stays",
                    1,
                    {{16, 64}, {15, 45}, {16, 39}},
                    Verdict::Listening,
                    11,
                    "e3 a1 - - - -",
                    "d#1 on channel 16 is more than 24 frets from e3, heard there before: not on "
                    "one string, not counted."},
        StringsCase{"a note that counts clears the word about one that did not", 1,
                    Join(kDropDOn11, {{1, 72}, {16, 38}}), Verdict::Complete, 11,
                    "d1 a1 d2 g2 b2 e3",
                    "First channel 11 and the six tunings are set. Next: each string's softest "
                    "note."}));

TEST(StringsLearn, AFloodOfNotesChangesOnlyTheLowestOfEachChannel) {
  GuitarLearner learner(1);
  HearAll(learner, kDropDOn11);
  // Channels 11 to 16 in turn with notes from 70 to 78, all above the open strings. On channel 11
  // they are within 24 frets of 64 and count; on channel 16 they are past 38 + 24 = 62 and are
  // refused. Neither kind may move a tuning.
  for (int i = 0; i < 100000; ++i) learner.Hear(Heard({11 + i % 6, 70 + i % 9}));
  EXPECT_EQ(learner.Strings().verdict, Verdict::Complete);
  EXPECT_EQ(Tunings(learner.Strings()), "d1 a1 d2 g2 b2 e3");
}

TEST(StringsLearn, TheCellsShowEachStringsChannelAndNote) {
  GuitarLearner learner(1);
  // Channels 11 and 16 are the two ends of six in a row, so these two plucks are enough to number
  // the strings: channel 11 is index 0 and channel 16 index 5.
  HearAll(learner, {{16, 38}, {11, 64}});
  EXPECT_EQ(learner.Cell(5), "channel 16\nd1");
  EXPECT_EQ(learner.Cell(0), "channel 11\ne3");
  // Index 3 is string 4, which was not plucked: its cell is empty, without a placeholder.
  EXPECT_EQ(learner.Cell(3), "");
}

// What is said when learning ends in the first step. An empty text means all six were heard; a
// part of them is still kept, while one channel for all strings or channels not in a row keep
// nothing.
TEST(StringsLearn, DoneSaysWhatWasLearnedWhenNotAllSix) {
  const struct {
    const char* what;
    std::vector<Pluck> plucks;
    const char* done;
  } cases[] = {
      {"all six", kDropDOn11, ""},
      {"nothing", {}, "Nothing was learned: no string was heard."},
      {"four",
       {{11, 64}, {12, 59}, {13, 55}, {14, 50}},
       "Only 4 of 6 strings were heard: learned strings 1\u20134 (first channel 11); the others "
       "are as they were."},
      {"one",
       {{16, 38}},
       "Only 1 of 6 strings were heard: learned string 6 (first channel 11); the others are as "
       "they were."},
      {"one channel",
       {{1, 40}, {1, 45}, {1, 50}, {1, 55}},
       "Nothing was learned. Your guitar sends every string on one channel: switch it to one "
       "channel per string."},
      {"not in a row", Join({{1, 72}}, kDropDOn11),
       "Nothing was learned: the notes came on channels 1, 11\u201316, not six in a row."},
  };
  for (const auto& c : cases) {
    // A new learner for each case, since plucks pile up in one.
    GuitarLearner learner(1);
    HearAll(learner, c.plucks);
    EXPECT_EQ(learner.DoneMessage(), c.done) << c.what;
  }
}

TEST(SoftnessLearn, MovesOnOnlyOnceTheSixStringsAreKnown) {
  GuitarLearner learner(1);
  HearAll(learner, {{11, 64}, {12, 59}});
  // Two strings of six are not enough, and the refusal must leave the learner in the step it was
  // in.
  EXPECT_FALSE(learner.StartSoftness());
  EXPECT_EQ(learner.CurrentStep(), GuitarLearner::Step::Strings);
  // The same learner goes on from the two strings it has; hearing channels 11 and 12 again does no
  // harm.
  HearAll(learner, kDropDOn11);
  EXPECT_TRUE(learner.StartSoftness());
  EXPECT_EQ(learner.CurrentStep(), GuitarLearner::Step::Softness);
  EXPECT_EQ(learner.StepText(), "Now pick each string as softly as you still want it heard");
  // The count starts again at 0, as it now counts strings picked in this step and not those heard
  // in the first.
  EXPECT_EQ(learner.Message(), "0 of 6 strings picked.");
  EXPECT_FALSE(learner.StartSoftness()) << "once";
}

TEST(SoftnessLearn, EachStringsMinimumIsJustBelowItsSoftestNote) {
  const struct {
    int softest, minimum;
  } cases[] = {{1, 0}, {2, 1}, {40, 39}, {127, 126}, {0, 0}, {200, 126}};
  // One below the softest velocity, held within 0 to 126: 40 gives 39, 0 stays 0, and 200 gives
  // 126 just as 127 does.
  for (const auto& c : cases) EXPECT_EQ(LearnedMinVelocity(c.softest), c.minimum) << c.softest;

  GuitarLearner learner(1);
  HearAll(learner, kDropDOn11);
  // Asserted, because the steps below would otherwise be heard as open strings and fail one after
  // another.
  ASSERT_TRUE(learner.StartSoftness());
  // Played in order into the one learner, so each row rests on those above it: velocity 30 gives
  // string 6 the minimum 29, 25 lowers it to 24, and 90 leaves it there.
  const struct {
    Pluck pluck;
    // Counted from 0, so channel 16 is 5 and channel 13 is 2.
    int string;   // whose minimum to look at
    int minimum;  // kNoNote: not picked
    // The count rises with a string's first pick and not with later ones. String 3 is open at g2
    // (55) and reaches 24 frets up to g4 (79), both included: 54 and 80 are refused and leave it
    // without a minimum, and 79 then gives it one.
    const char* message;
  } steps[] = {
      {{16, 38, 30}, 5, 29, "1 of 6 strings picked."},
      {{16, 41, 25}, 5, 24, "1 of 6 strings picked."},  // a fret counts too
      {{16, 38, 90}, 5, 24, "1 of 6 strings picked."},  // softest so far stays
      {{11, 64, 1}, 0, 0, "2 of 6 strings picked."},
      {{12, 59, 127}, 1, 126, "3 of 6 strings picked."},
      {{1, 60, 10}, 2, kNoNote, "Notes on channel 1, which is not a string: not counted."},
      {{13, 54, 10}, 2, kNoNote, "f#2 is outside the frets of string 3 (g2 to g4): not counted."},
      {{13, 80, 10}, 2, kNoNote, "g#4 is outside the frets of string 3 (g2 to g4): not counted."},
      {{13, 79, 10}, 2, 9, "4 of 6 strings picked."},
  };
  for (const auto& s : steps) {
    learner.Hear(Heard(s.pluck));
    EXPECT_EQ(learner.MinVelocity(s.string), s.minimum) << s.pluck.note;
    EXPECT_EQ(learner.Message(), s.message) << s.pluck.note;
  }
  // In this step a cell shows the velocities in place of the channel and the note.
  EXPECT_EQ(learner.Cell(5), "softest 25\nmin 24");
  EXPECT_EQ(learner.Cell(4), "");
  // Strings 6, 1, 2 and 3. The three picks of string 6 count once and the refused notes not at
  // all.
  EXPECT_EQ(learner.Picked(), 4);
  EXPECT_EQ(Tunings(learner.Strings()), "d1 a1 d2 g2 b2 e3") << "the strings stay as learned";
}

TEST(ChannelList, JoinsRunsWithADash) {
  const struct {
    // Bit 0 is channel 1, so 0x3F shifted left by 10 stands for channels 11 to 16. Bits from 16 up
    // name no channel and are ignored, as the last case shows.
    std::uint32_t channels;
    // Two channels in a row already get a dash. Channels standing alone are parted by commas: 0x15
    // has bits 0, 2 and 4 set and gives "1, 3, 5".
    const char* text;
  } cases[] = {{0, ""},
               {1, "1"},
               {0x3, "1\u20132"},
               {0x1 | 0x3Fu << 10, "1, 11\u201316"},
               {0x15, "1, 3, 5"},
               {0xFFFF, "1\u201316"},
               {0xFFFFFFFFu, "1\u201316"}};
  for (const auto& c : cases) EXPECT_EQ(ChannelList(c.channels), c.text) << c.channels;
}

}  // namespace
