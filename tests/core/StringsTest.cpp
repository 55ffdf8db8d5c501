// Which channels are strings, each string's own minimum velocity, and what
// the string monitor is told of every note.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Decode.h"
#include "NoteMonitor.h"
#include "NoteName.h"
#include "WorkerPass.h"
#include "support/RecordingOutput.h"

namespace {

// The first channel has to leave room for six strings in a row. Starting at 11 they end on channel
// 16, the last one MIDI has, so 11 is the highest value used and 12 becomes 11, while 0 and -3
// become 1.
TEST(FirstChannel, StoredValuesOutOfRangeTakeTheNearerEnd) {
  const struct {
    long stored;
    int used;
  } cases[] = {{1, 1}, {11, 11}, {5, 5}, {0, 1}, {-3, 1}, {12, 11}, {16, 11}, {100000, 11}};
  for (const auto& c : cases) EXPECT_EQ(ClampFirstChannel(c.stored), c.used) << c.stored;
}

// The channel counts from 0 and the first channel from 1, so the string index is channel - (first
// - 1) when that lies in 0 to 5, and -1 otherwise. Channel 8 with first 4 gives 8 - 3 = 5, and
// channel 9 is one too far. In the last two rows the first channel is itself out of range and
// works as the nearer end: 99 acts as 11, so channel 15 gives 5.
TEST(FirstChannel, StringsAreTheSixChannelsFromIt) {
  // channel as on the wire (0 to 15), first channel, string index or -1
  const struct {
    int channel, first, string;
  } cases[] = {{0, 1, 0},   {5, 1, 5},   {6, 1, -1},  {15, 1, -1}, {10, 11, 0},
               {15, 11, 5}, {0, 11, -1}, {9, 11, -1}, {3, 4, 0},   {8, 4, 5},
               {2, 4, -1},  {9, 4, -1},  {0, 0, 0},   {15, 99, 5}};
  for (const auto& c : cases)
    EXPECT_EQ(StringOfChannel(c.channel, c.first), c.string)
        << "channel " << c.channel + 1 << ", first " << c.first;
}

// One message with what decoding must yield from it: whether an event is queued, and what is noted
// down about the message for the monitor. The two are checked apart, because a note-on can be
// refused as an event and still be described.
struct IncomingCase {
  const char* what;
  int firstChannel;
  std::vector<unsigned char> bytes;
  bool queued;
  int string;  // of the event, and of `incoming` (-1: not a string)
  // Compared only when an event is queued; rows that queue nothing carry 0 here.
  int fret;
  NoteFate fate;  // of `incoming`; None when it was no note-on
};

void PrintTo(const IncomingCase& c, std::ostream* os) { *os << c.what; }

class IncomingTest : public ::testing::TestWithParam<IncomingCase> {};

// The string notes are new for each case, so a note-off in these tables comes before any note-on
// on its string and therefore counts as a release.
TEST_P(IncomingTest, DecodesAndDescribesTheNote) {
  const IncomingCase& c = GetParam();
  StringNotes notes;
  NoteEvent event;
  // No row expects -7, so an event that is queued without its string being set fails the
  // comparison below.
  event.string = -7;
  IncomingNote incoming;
  const bool queued = DecodeMessage(c.bytes.data(), c.bytes.size(), kStandardTuning, c.firstChannel,
                                    3.0, notes, event, &incoming);
  // Stops the case on a mismatch, since the checks on the event read fields that have meaning only
  // if one was decoded. A queued row also has a valid string index, which the tuning lookup below
  // needs.
  ASSERT_EQ(queued, c.queued);
  if (queued) {
    EXPECT_EQ(event.string, c.string);
    EXPECT_EQ(event.fret, c.fret);
    // Only a note that can sound must carry the number its string and fret add up to, as 64 + 5 =
    // 69. For a release, velocity 0, the note field is left unchecked.
    if (event.velocity > 0) {
      EXPECT_EQ(event.note, kStandardTuning[c.string] + c.fret);
    }
  }
  EXPECT_EQ(incoming.fate, c.fate);
  // Rows with no note-on skip these checks. One of them has a message of only two bytes, so
  // reading its velocity byte would run past the end of the vector.
  if (c.fate != NoteFate::None) {
    EXPECT_EQ(incoming.channel, c.bytes[0] & 0x0F);
    EXPECT_EQ(incoming.string, c.string);
    EXPECT_EQ(incoming.note, c.bytes[1]);
    EXPECT_EQ(incoming.velocity, c.bytes[2]);
  }
}

// The low half of the status byte is the channel counted from 0. 0x9A is 10, so channel 11, and
// with first channel 11 that is string index 0, where note 69 over the open 64 is fret 5. With
// first channel 3, 0x97 is 7 - 2 = string index 5, and note 41 over 40 is fret 1.
INSTANTIATE_TEST_SUITE_P(
    Channels, IncomingTest,
    ::testing::Values(
        IncomingCase{
            "first 11: channel 11 is string 1", 11, {0x9A, 69, 100}, true, 0, 5, NoteFate::Held},
        IncomingCase{
            "first 11: channel 16 is string 6", 11, {0x9F, 40, 90}, true, 5, 0, NoteFate::Held},
        IncomingCase{"first 11: channel 1 is not a string",
                     11,
                     {0x90, 69, 100},
                     false,
                     -1,
                     0,
                     NoteFate::NotAString},
        IncomingCase{"first 11: a note-off on channel 1 is nothing",
                     11,
                     {0x80, 69, 0},
                     false,
                     -1,
                     0,
                     NoteFate::None},
        IncomingCase{
            "first 11: a note-off on channel 13", 11, {0x8C, 69, 0}, true, 2, 0, NoteFate::None},
        IncomingCase{"first 1: channel 7 is not a string",
                     1,
                     {0x96, 50, 100},
                     false,
                     -1,
                     0,
                     NoteFate::NotAString},
        IncomingCase{
            "first 3: channel 8 is string 6", 3, {0x97, 41, 100}, true, 5, 1, NoteFate::Held}));

// String index 5 is open at 40, so 39 lies below it, 64 is fret 24 and 65 would be fret 25. A
// note-on of velocity 0 has fate None even when it is queued as a release, and one outside the
// string's range, such as note 20, is not queued either.
INSTANTIATE_TEST_SUITE_P(
    Fates, IncomingTest,
    ::testing::Values(
        IncomingCase{"below the open string", 1, {0x95, 39, 90}, false, 5, 0, NoteFate::BelowOpen},
        IncomingCase{"above fret 24", 1, {0x95, 65, 90}, false, 5, 0, NoteFate::AboveTop},
        IncomingCase{"fret 24 is held", 1, {0x95, 64, 90}, true, 5, 24, NoteFate::Held},
        IncomingCase{"velocity 0 is no note-on", 1, {0x92, 57, 0}, true, 2, 2, NoteFate::None},
        IncomingCase{
            "velocity 0 below the open string", 1, {0x92, 20, 0}, false, 2, 0, NoteFate::None},
        IncomingCase{"a control change is nothing", 1, {0xB0, 7, 100}, false, 0, 0, NoteFate::None},
        IncomingCase{"a short note-on is nothing", 1, {0x90, 69}, false, 0, 0, NoteFate::None}));

// Each string's own minimum velocity, against the common one of 40.
TEST(StringMinVelocities, OwnValuesOverrideTheCommonOne) {
  const int own[kStringCount] = {kFollowMinVelocity, 0, 127, 60, 128, -5};
  int out[kStringCount];
  StringMinVelocities(40, own, out);
  // Own values from 0 to 127 stand, both ends included, so a 0 is a real minimum and not a sign
  // for unset. 128 and -5 are no velocities and fall back to the common 40, just as the follow
  // value does.
  const int expected[kStringCount] = {40, 0, 127, 60, 40, 40};
  for (int s = 0; s < kStringCount; ++s) EXPECT_EQ(out[s], expected[s]) << "string index " << s;
}

// A pass that plays a note of velocity 50 on every string, its strings'
// own minimums as given, the common one at 40.
TEST(StringMinVelocities, EachStringJudgesItsOwnNotes) {
  // The velocity must be above the minimum, not equal to it: 50 is played against 49 and dropped
  // against 50. A string that follows the common 40 plays it.
  const struct {
    int own;
    bool played;
  } cases[] = {{kFollowMinVelocity, true}, {49, true}, {50, false}, {0, true}, {127, false}};
  for (const auto& c : cases) {
    const int own[kStringCount] = {c.own, c.own, c.own, c.own, c.own, c.own};
    int minVelocities[kStringCount];
    StringMinVelocities(40, own, minVelocities);
    std::vector<NoteEvent> queue;
    for (int s = 0; s < kStringCount; ++s)
      queue.push_back(NoteEvent{0.0, s, 3, 50, kStandardTuning[s] + 3});
    ChordState state(0.0);
    RecordingOutput out;
    // The notes are 0.1 s old against a delay of 0.05 s, so one pass decides all six.
    HandleQueue(queue, 0.1, 0.05, minVelocities, state, out);
    ASSERT_EQ(out.fates.size(), 6u);
    for (int s = 0; s < kStringCount; ++s) {
      // Fates come in the order of the queue, which was filled by string index.
      EXPECT_EQ(out.fates[s].string, s);
      EXPECT_EQ(out.fates[s].fate, c.played ? NoteFate::Sent : NoteFate::TooSoft) << c.own;
      // The value reported depends on the fate: the fret for a note that was sent, here 3, and the
      // velocity for one that was too soft, here 50.
      EXPECT_EQ(out.fates[s].value, c.played ? 3 : 50);
    }
  }
  // Only the strings with a higher minimum of their own drop their notes.
  const int own[kStringCount] = {kFollowMinVelocity, 80, kFollowMinVelocity, kFollowMinVelocity,
                                 kFollowMinVelocity, 10};
  int minVelocities[kStringCount];
  // With the common minimum at 60, velocity 70 is enough for the strings that follow it. String
  // index 1 asks for more than 80 and drops its note; index 5 has lowered its own to 10.
  StringMinVelocities(60, own, minVelocities);
  std::vector<NoteEvent> queue;
  for (int s = 0; s < kStringCount; ++s)
    queue.push_back(NoteEvent{0.0, s, 0, 70, kStandardTuning[s]});
  ChordState state(0.0);
  RecordingOutput out;
  HandleQueue(queue, 0.1, 0.05, minVelocities, state, out);
  using H = RecordingOutput::Handled;
  EXPECT_EQ(out.fates, (std::vector<H>{{0, NoteFate::Sent, 0},
                                       {1, NoteFate::TooSoft, 70},
                                       {2, NoteFate::Sent, 0},
                                       {3, NoteFate::Sent, 0},
                                       {4, NoteFate::Sent, 0},
                                       {5, NoteFate::Sent, 0}}));
}

// Five events in, three reports out. The release on string index 0 comes 10 ms after its note,
// inside the 50 ms delay, so the note is reported as TooShort with value 0. The release on string
// index 2 comes after 100 ms and leaves its note to be played.
TEST(HandledNotes, EachNoteOnIsReportedOnceReleasesNever) {
  const int minVelocities[kStringCount] = {40, 40, 40, 40, 40, 40};
  std::vector<NoteEvent> queue = {
      NoteEvent{0.000, 0, 5, 100, 69},  // cancelled by its own note-off
      NoteEvent{0.010, 0, 0, 0, 0},     // release
      NoteEvent{0.000, 1, 2, 30, 61},   // too soft
      NoteEvent{0.000, 2, 7, 90, 62},   // played
      NoteEvent{0.100, 2, 0, 0, 0},     // release, later
  };
  ChordState state(0.0);
  RecordingOutput out;
  HandleQueue(queue, 0.2, 0.05, minVelocities, state, out);
  using H = RecordingOutput::Handled;
  EXPECT_EQ(out.fates,
            (std::vector<H>{
                {0, NoteFate::TooShort, 0}, {1, NoteFate::TooSoft, 30}, {2, NoteFate::Sent, 7}}));
}

// Builds what the decoder would hand to the monitor. The channel counts from 0, and the velocity
// is fixed at 100 because these tests do not depend on it.
IncomingNote Note(int channel, int string, int note, NoteFate fate) {
  return IncomingNote{channel, string, note, 100, fate};
}

TEST(NoteMonitor, ShowsTheLatestNoteOfEachStringAndItsFate) {
  NoteMonitor monitor;
  // Serial 0 means that nothing has arrived, so a real note must never be given it.
  EXPECT_EQ(monitor.String(0).serial, 0u) << "nothing yet";
  EXPECT_EQ(monitor.String(0).fate, NoteFate::None);

  const std::uint32_t first = monitor.Arrived(Note(0, 0, 69, NoteFate::Held));
  EXPECT_NE(first, 0u);
  EXPECT_EQ(monitor.String(0).fate, NoteFate::Held);
  EXPECT_EQ(monitor.String(0).note, 69);

  NoteEvent played{0.0, 0, 5, 100, 69};
  // The serial is what ties the worker's later report to the note shown. Without it the monitor
  // could not tell a report on this note from one on an earlier note of the same string.
  played.serial = first;
  monitor.Handled(played, NoteFate::Sent);
  MonitorEntry shown = monitor.String(0);
  EXPECT_EQ(shown.serial, first);
  EXPECT_EQ(shown.fate, NoteFate::Sent);
  EXPECT_EQ(shown.note, 69);
  EXPECT_EQ(shown.value, 5);

  // A newer note on the string: what the worker says of the older one
  // afterwards is not shown.
  const std::uint32_t second = monitor.Arrived(Note(0, 0, 39 + 25, NoteFate::BelowOpen));
  EXPECT_NE(second, first);
  // This report carries the first note's serial while the string already shows the second, so it
  // must change nothing.
  monitor.Handled(played, NoteFate::TooShort);
  shown = monitor.String(0);
  EXPECT_EQ(shown.serial, second);
  EXPECT_EQ(shown.fate, NoteFate::BelowOpen);
  EXPECT_EQ(shown.note, 64);

  NoteEvent soft{0.0, 3, 2, 30, 52};
  soft.serial = monitor.Arrived(Note(3, 3, 52, NoteFate::Held));
  monitor.Handled(soft, NoteFate::TooSoft);
  EXPECT_EQ(monitor.String(3).fate, NoteFate::TooSoft);
  EXPECT_EQ(monitor.String(3).value, 30);
  EXPECT_EQ(monitor.String(0).serial, second) << "other strings untouched";
}

TEST(NoteMonitor, NotesOnOtherChannelsKeepOneSlotAndTheChannelsSeen) {
  NoteMonitor monitor;
  EXPECT_EQ(monitor.OffString().serial, 0u);
  // The channels cycle through 11 to 15, and string -1 must not be used as an index into the
  // strings' entries.
  for (int i = 0; i < 10000; ++i) monitor.Arrived(Note(11 + i % 5, -1, 60, NoteFate::NotAString));
  const OffStringEntry off = monitor.OffString();
  EXPECT_NE(off.serial, 0u);
  // The last i is 9999, and 9999 % 5 is 4, so the last channel is 15 counted from 0. The entry
  // shows it counted from 1, as 16.
  EXPECT_EQ(off.channel, 11 + 9999 % 5 + 1);
  EXPECT_EQ(off.note, 60);
  // The mask has one bit for each channel counted from 0: five bits shifted by 11 are bits 11 to
  // 15.
  EXPECT_EQ(monitor.ChannelsSeen(), 0x1Fu << 11);
  for (int s = 0; s < kStringCount; ++s) EXPECT_EQ(monitor.String(s).serial, 0u);
  monitor.ForgetChannels();
  EXPECT_EQ(monitor.ChannelsSeen(), 0u);
}

// An announcement can be taken once. After that, notes arrive silently until Rearm is called,
// which keeps a flood of notes from becoming a flood of notifications.
TEST(NoteMonitor, AnnouncesOnceUntilTheWindowLooks) {
  NoteMonitor monitor;
  int announcements = 0;
  for (int i = 0; i < 1000; ++i) {
    monitor.Arrived(Note(15, -1, 60, NoteFate::NotAString));
    if (monitor.TakeAnnouncement()) ++announcements;
  }
  EXPECT_EQ(announcements, 1) << "a flood is told once";
  monitor.Rearm();
  monitor.Arrived(Note(0, 0, 64, NoteFate::Held));
  EXPECT_TRUE(monitor.TakeAnnouncement());
  EXPECT_FALSE(monitor.TakeAnnouncement());
}

TEST(Hints, SuggestTheFirstChannelThatMakesTheNotesStrings) {
  auto channels = [](std::initializer_list<int> list) {
    std::uint32_t mask = 0;
    // The lists name channels from 1 and the mask counts from bit 0, so channel 16 is bit 15.
    for (int c : list) mask |= 1u << (c - 1);
    return mask;
  };
  // A suggestion of 0 means there is none to make. The other rows fit the lowest channel seen,
  // held to at most 11, provided that every channel seen lies within six from there. Channels 13
  // and 16 give 11, since a guitar starting at 13 would run past 16. Channels 1, 2 and 10 give
  // none, because 10 is outside 1 to 6.
  const struct {
    const char* what;
    std::uint32_t seen;
    int first, suggested;
  } cases[] = {
      {"nothing seen", 0, 1, 0},
      {"a guitar on 11 to 16", channels({11, 12, 13, 14, 15, 16}), 1, 11},
      {"some strings of it", channels({13, 16}), 1, 11},
      {"only channel 16", channels({16}), 1, 11},
      {"already right", channels({11, 16}), 11, 0},
      {"a guitar on 1 to 6 under first 11", channels({1, 2, 6}), 11, 1},
      {"channels 2 to 7", channels({2, 3, 7}), 1, 2},
      {"strings and a stray channel too far off", channels({1, 2, 10}), 1, 0},
      {"seven channels are no guitar", channels({3, 4, 5, 6, 7, 8, 9}), 1, 0},
      {"channels 5 to 10", channels({5, 10}), 1, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SuggestedFirstChannel(c.seen, c.first), c.suggested) << c.what;
}

// Only a tuning exactly 12 or 24 semitones above the note counts: 52 - 28 = 24 is two octaves,
// while 11, 13 and 36 give 0. The last two rows hold the extreme int values. The difference
// between 127 and the lowest int does not fit an int, so the function has to cope with that
// without overflowing.
TEST(Hints, AStringTunedAnOctaveOrTwoTooHigh) {
  const struct {
    int note, tuning, octaves;
  } cases[] = {{40, 52, 1}, {40, 64, 2},        {41, 52, 0},
               {39, 52, 0}, {52, 52, 0},        {28, 52, 2},
               {16, 52, 0}, {0, 2147483647, 0}, {127, -2147483647 - 1, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(OctavesTooHigh(c.note, c.tuning), c.octaves) << c.note << " against " << c.tuning;
}

}  // namespace
