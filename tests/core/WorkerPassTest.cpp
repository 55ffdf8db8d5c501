/*
 * Runs the worker's pass over note events at times given as plain numbers, and checks the messages
 * sent, the chords reported and the next wake-up time. The fixture holds the arrivals, the queue,
 * the chord state and the recorded output; each pass queues what has arrived by then, handles it
 * and closes a chord that is due. All of that carries over from pass to pass, so a test must give
 * its events and its passes in rising order of time. The table cases send raw messages through
 * decoding first, while the ring, the chord window's edge and the wake-up time are tested without
 * the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Decode.h"
#include "EventRing.h"
#include "support/RecordingOutput.h"
#include "WorkerPass.h"

namespace {

using Chord = std::array<int, kStringCount>;
// Marks, in an expected chord, a string that played no note in it.
constexpr int X = kNoFret;

// Drives the worker's pass against a fake clock: events arrive at their
// own times and are queued before any pass that runs at or after them.
class WorkerPassTest : public ::testing::Test {
 protected:
  // Adds an event directly, without decoding. Calls must be in order of time, because a pass stops
  // at the first arrival that lies in its future.
  void Play(double time, int string, int fret, int velocity = 100) {
    arrivals.push_back(NoteEvent{time, string, fret, velocity, kStandardTuning[string] + fret});
  }
  // Velocity 0 is what makes the event a release. No decoding is involved, so this one is never
  // judged stale.
  void Release(double time, int string) { arrivals.push_back(NoteEvent{time, string, 0, 0, 0}); }

  // Runs one pass at `now` and returns what it sent.
  std::vector<std::string> Pass(double now) {
    while (next < arrivals.size() && arrivals[next].time <= now) queue.push_back(arrivals[next++]);
    // The output gathers the messages of the whole test, so the count before the pass marks where
    // this pass's own begin.
    const std::size_t before = out.messages.size();
    int minVelocities[kStringCount];
    // Worked out anew for each pass, so a test can change the common minimum or a string's own
    // after the fixture is built.
    StringMinVelocities(minVelocity, stringMinVelocity, minVelocities);
    // Notes are handled before the chord is looked at, so a chord opened in this pass starts at
    // now and its window cannot already be over.
    HandleQueue(queue, now, delay, minVelocities, state, out);
    CloseChordIfDue(now, state, out);
    return {out.messages.begin() + before, out.messages.end()};
  }

 public:
  // Takes the note number, not the fret. It is public and static, like Strike, because the tables
  // outside the class build their expected messages with it.
  static std::string Fret(int string, int note) {
    return RecordingOutput::Hex(FretMessage(string, note));
  }
  static std::string Strike(int string) { return RecordingOutput::Hex(StrikeMessage(string)); }

 protected:
  using Sent = std::vector<std::string>;

  double delay = 0.050;
  int minVelocity = 40;
  // Every string follows the common minimum unless a test says otherwise.
  int stringMinVelocity[kStringCount] = {kFollowMinVelocity, kFollowMinVelocity,
                                         kFollowMinVelocity, kFollowMinVelocity,
                                         kFollowMinVelocity, kFollowMinVelocity};
  int firstChannel = kDefaultFirstChannel;
  ChordState state{0.0};
  std::vector<NoteEvent> arrivals;
  // Index of the first arrival not yet queued; it equals the size of arrivals once all have been.
  std::size_t next = 0;
  std::vector<NoteEvent> queue;
  RecordingOutput out;
};

// Fret 5 on the open 64 is note 69, hex 45, and the release sends the open note, hex 40, with no
// strike. The chord opens at 0.0501, when the note is handled, so its window of 62.5 ms ends at
// 0.1126 and the pass at 0.120 reports it.
TEST_F(WorkerPassTest, RoadOfOneNoteSendsTheExactBytes) {
  Play(0.0, 0, 5);
  Release(0.200, 0);
  EXPECT_EQ(Pass(0.050), Sent{}) << "not older than the delay yet";
  EXPECT_EQ(Pass(0.0501), (Sent{"F0 08 40 0A 01 01 45 F7", "F0 08 40 0A 05 01 6E F7"}));
  EXPECT_EQ(Pass(0.120), Sent{});
  EXPECT_EQ(out.chords, (std::vector<Chord>{{5, X, X, X, X, X}}));
  EXPECT_EQ(Pass(0.2501), Sent{"F0 08 40 0A 01 01 40 F7"});
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(out.chords.size(), 1u) << "releases are never reported";
}

// Messages as the guitar sends them, at chosen times, through decoding and
// the worker's passes at chosen times; the table gives everything sent.
struct Timed {
  double time;
  std::vector<unsigned char> bytes;
};

// The messages sent are those of all passes joined together, so a row fixes their order but not
// which pass sent them. The last pass must be late enough for every event, since the test also
// demands an empty queue.
struct PassCase {
  const char* what;
  std::vector<Timed> input;
  std::vector<double> passes;
  std::vector<std::string> sent;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.what; }

class PassTableTest : public WorkerPassTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassTableTest, SendsWhatTheRulesSay) {
  const PassCase& c = GetParam();
  StringNotes notes;
  for (const Timed& m : c.input) {
    NoteEvent e;
    // The notes kept across one case let decoding tell a string's latest note-on from earlier
    // ones. A stale note-off yields no event here, so it can neither release the string nor cancel
    // a note still waiting out its delay.
    if (DecodeMessage(m.bytes.data(), m.bytes.size(), kStandardTuning, firstChannel, m.time, notes,
                      e))
      arrivals.push_back(e);
  }
  Sent sent;
  for (double now : c.passes) {
    const Sent pass = Pass(now);
    sent.insert(sent.end(), pass.begin(), pass.end());
  }
  EXPECT_EQ(sent, c.sent);
  EXPECT_TRUE(queue.empty() && next == arrivals.size()) << "every event handled";
}

using T = WorkerPassTest;

// Delay 50 ms. String index 3 (channel 4, open 50): note 57 is fret 7.
// String index 1 (channel 2, open 59): notes 61 and 62.
INSTANTIATE_TEST_SUITE_P(
    GhostNotes, PassTableTest,
    ::testing::Values(
        PassCase{"a note-off within the delay drops the note, its release still sends open",
                 {{0.0, {0x93, 57, 100}}, {0.030, {0x83, 57, 0}}},
                 {0.060, 0.081},
                 {T::Fret(3, 50)}},
        PassCase{"a note longer than the delay is played",
                 {{0.0, {0x93, 57, 100}}, {0.070, {0x83, 57, 0}}},
                 {0.0501, 0.1201},
                 {T::Fret(3, 57), T::Strike(3), T::Fret(3, 50)}},
        PassCase{"a pass run late still plays a note longer than the delay",
                 {{0.0, {0x93, 57, 100}}, {0.080, {0x83, 57, 0}}},
                 {0.090, 0.131},
                 {T::Fret(3, 57), T::Strike(3), T::Fret(3, 50)}},
        PassCase{"a pass run late still drops a ghost note",
                 {{0.0, {0x93, 57, 100}}, {0.030, {0x83, 57, 0}}},
                 {0.200},
                 {T::Fret(3, 50)}},
        PassCase{"the next note on the string within the delay cancels the held one",
                 {{0.0, {0x91, 61, 100}}, {0.010, {0x91, 62, 100}}, {0.010, {0x92, 58, 100}}},
                 {0.0601},
                 {T::Fret(1, 62), T::Strike(1), T::Fret(2, 58), T::Strike(2)}},
        PassCase{"a pass run late: the next note after the delay does not cancel",
                 {{0.0, {0x91, 61, 100}}, {0.060, {0x91, 62, 100}}},
                 {0.200},
                 {T::Fret(1, 61), T::Strike(1), T::Fret(1, 62), T::Strike(1)}},
        PassCase{"an event at the same instant does not cancel",
                 {{0.0, {0x91, 61, 100}}, {0.0, {0x81, 61, 0}}},
                 {0.051},
                 {T::Fret(1, 61), T::Strike(1), T::Fret(1, 59)}}));

// Legato on string index 0 (channel 1, open 64): note A is 67, note B is 69.
// A note-off counts only for the string's most recent note-on.
INSTANTIATE_TEST_SUITE_P(
    Legato, PassTableTest,
    ::testing::Values(
        PassCase{"B on, then A off: A's note-off is stale",
                 {{0.0, {0x90, 67, 100}}, {0.100, {0x90, 69, 100}}, {0.110, {0x80, 67, 0}}},
                 {0.051, 0.151, 0.200},
                 {T::Fret(0, 67), T::Strike(0), T::Fret(0, 69), T::Strike(0)}},
        PassCase{"B on, A off, then B off: B's own note-off releases it",
                 {{0.0, {0x90, 67, 100}},
                  {0.100, {0x90, 69, 100}},
                  {0.110, {0x80, 67, 0}},
                  {0.200, {0x80, 69, 0}}},
                 {0.051, 0.151, 0.300},
                 {T::Fret(0, 67), T::Strike(0), T::Fret(0, 69), T::Strike(0), T::Fret(0, 64)}},
        PassCase{"a hammer-on within the delay: B cancels A and A's note-off is stale",
                 {{0.0, {0x90, 67, 100}}, {0.020, {0x90, 69, 100}}, {0.030, {0x80, 67, 0}}},
                 {0.100, 0.200},
                 {T::Fret(0, 69), T::Strike(0)}},
        PassCase{"A off, then B on: A is released, then B is played",
                 {{0.0, {0x90, 67, 100}}, {0.100, {0x80, 67, 0}}, {0.101, {0x90, 69, 100}}},
                 {0.051, 0.200},
                 {T::Fret(0, 67), T::Strike(0), T::Fret(0, 64), T::Fret(0, 69), T::Strike(0)}},
        PassCase{"a note-off for a note never played on the string is stale",
                 {{0.0, {0x90, 69, 100}}, {0.100, {0x80, 67, 0}}},
                 {0.051, 0.200},
                 {T::Fret(0, 69), T::Strike(0)}},
        PassCase{"a note-off before any note-on on the string is a release",
                 {{0.0, {0x80, 67, 0}}},
                 {0.051},
                 {T::Fret(0, 64)}},
        PassCase{"a note-on of velocity 0 for the sounding note releases it",
                 {{0.0, {0x90, 67, 100}}, {0.100, {0x90, 67, 0}}},
                 {0.051, 0.200},
                 {T::Fret(0, 67), T::Strike(0), T::Fret(0, 64)}},
        PassCase{"a note-on of velocity 0 for an earlier note is stale",
                 {{0.0, {0x90, 67, 100}}, {0.100, {0x90, 69, 100}}, {0.110, {0x90, 67, 0}}},
                 {0.051, 0.200},
                 {T::Fret(0, 67), T::Strike(0), T::Fret(0, 69), T::Strike(0)}}));

struct VelocityCase {
  int minVelocity;
  int velocity;
  bool struck;
};

class VelocityFilterTest : public WorkerPassTest,
                           public ::testing::WithParamInterface<VelocityCase> {};

// String index 4 is open at 45, so fret 3 is note 48.
TEST_P(VelocityFilterTest, StrikesOnlyAboveTheMinimum) {
  minVelocity = GetParam().minVelocity;
  Play(0.0, 4, 3, GetParam().velocity);
  const Sent sent = Pass(0.051);
  if (GetParam().struck) {
    EXPECT_EQ(sent, (Sent{Fret(4, 48), Strike(4)}));
  } else {
    EXPECT_EQ(sent, Sent{Fret(4, 45)}) << "a soft note returns the string to open";
    // A note that is too soft must not start a chord either, or the next note would join one that
    // began in silence.
    EXPECT_TRUE(out.chords.empty() && !state.chordOpen);
  }
}

// The comparison is strict: 41 passes a minimum of 40 and 40 does not. With a minimum of 0 the
// softest note, 1, is struck, and with 127 nothing can be, as no MIDI velocity is higher.
INSTANTIATE_TEST_SUITE_P(Velocities, VelocityFilterTest,
                         ::testing::Values(VelocityCase{40, 41, true}, VelocityCase{40, 40, false},
                                           VelocityCase{40, 0, false}, VelocityCase{0, 1, true},
                                           VelocityCase{127, 127, false}));

// The window runs from the pass that handled the first note, not from when it was played. The
// three notes are handled at 0.051, 0.071 and 0.091, all before the window ends at 0.1135.
TEST_F(WorkerPassTest, NotesWithinTheWindowFormOneChord) {
  Play(0.000, 0, 0);
  Play(0.020, 1, 1);
  Play(0.040, 2, 0);
  Pass(0.051);  // chord opens at 0.051
  Pass(0.071);
  Pass(0.091);
  EXPECT_TRUE(out.chords.empty());
  Pass(0.051 + kChordWindow);
  EXPECT_TRUE(out.chords.empty()) << "the window is not over at exactly 62.5 ms";
  Pass(0.0511 + kChordWindow);
  EXPECT_EQ(out.chords, (std::vector<Chord>{{0, 1, 0, X, X, X}}));
  EXPECT_FALSE(state.chordOpen);
}

// The second note is played at 0.100, inside the first chord's window, but is handled only at
// 0.151. By then the pass at 0.120 has closed the first chord, whose window ended at 0.1135, so
// the note opens its own.
TEST_F(WorkerPassTest, NoteAfterTheWindowStartsTheNextChord) {
  Play(0.000, 5, 0);
  Play(0.100, 4, 2);
  Pass(0.051);
  Pass(0.120);
  Pass(0.151);
  Pass(0.300);
  EXPECT_EQ(out.chords, (std::vector<Chord>{{X, X, X, X, X, 0}, {X, X, X, X, 2, X}}));
}

// A chord has one place for each string, so a second note on string index 0 cannot join it. The
// chord is reported as it stands, long before its window ends at 0.0726, and the new note opens
// the next one.
TEST_F(WorkerPassTest, RepeatedStringReportsTheChordAtOnce) {
  delay = 0.010;
  Play(0.000, 0, 3);
  Play(0.005, 1, 3);
  Play(0.020, 0, 5);
  Pass(0.0101);
  Pass(0.0151);
  EXPECT_TRUE(out.chords.empty());
  Pass(0.0301);
  EXPECT_EQ(out.chords, (std::vector<Chord>{{3, 3, X, X, X, X}}));
  EXPECT_TRUE(state.chordOpen);
  // The new chord starts at the time of the pass, not at 0.020 when the note was played.
  EXPECT_EQ(state.chordStart, 0.0301);
  EXPECT_EQ(state.pending[0], 5);
  Pass(0.200);
  EXPECT_EQ(out.chords.back(), (Chord{5, X, X, X, X, X}));
}

// An event must be older than the delay, not just as old. Even with no delay, a pass at the very
// time of the event leaves it in the queue.
TEST_F(WorkerPassTest, ZeroDelayHandlesEachEventOnTheNextPass) {
  delay = 0.0;
  Play(1.0, 2, 4);
  EXPECT_EQ(Pass(1.0), Sent{});
  EXPECT_EQ(Pass(1.000001), (Sent{Fret(2, 59), Strike(2)}));
}

// At 0.060 the events are 60, 30 and 20 ms old, so only the first is past the delay. The order of
// the rest has to survive its removal, because a later event on a string decides whether an
// earlier one is a ghost.
TEST_F(WorkerPassTest, YoungEventsStayQueuedInOrder) {
  Play(0.000, 0, 1);
  Play(0.030, 1, 1);
  Play(0.040, 2, 1);
  Pass(0.060);
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].string, 1);
  EXPECT_EQ(queue[1].string, 2);
}

// The edges of the two windows, at times a double holds exactly: the next
// event on a string exactly the delay later still makes a ghost of the held
// note, and a chord is still open at exactly its window's end.
TEST_F(WorkerPassTest, TheNextNoteExactlyTheDelayLaterStillCancels) {
  // A quarter and the times below are exact in binary, so the differences come out as exactly
  // 0.25. With 0.050 rounding could tip the comparison either way.
  delay = 0.25;
  Play(0.5, 0, 3);
  Play(0.75, 0, 5);  // exactly the delay later
  Play(2.0, 1, 3);
  Play(2.25 + 0x1p-40, 1, 5);  // just beyond it
  // The first note is 0.375 s old and due, but the next on its string came exactly 0.25 s after
  // it, which still cancels.
  EXPECT_EQ(Pass(0.875), Sent{}) << "the first note is a ghost";
  EXPECT_EQ(Pass(1.125), (Sent{Fret(0, 69), Strike(0)}));
  // Here the gap is larger than the delay by a tiny step that a double near 2.25 can still hold,
  // so the first note is played. The second is only about 0.125 s old and goes on waiting.
  EXPECT_EQ(Pass(2.375), (Sent{Fret(1, 62), Strike(1)})) << "played: the next came too late";
}

TEST(ChordWindow, IsStillOpenAtExactlyItsEnd) {
  RecordingOutput out;
  ChordState state(0.0);
  // The chord is set up by hand, so its start is exactly 1.0 and no note handling takes part.
  state.chordOpen = true;
  state.chordStart = 1.0;
  state.pending[0] = 5;
  CloseChordIfDue(1.0 + kChordWindow, state, out);
  EXPECT_TRUE(out.chords.empty());
  EXPECT_TRUE(state.chordOpen);
  // The next double after the window's end is the earliest time at which the chord may close.
  CloseChordIfDue(std::nextafter(1.0 + kChordWindow, 2.0), state, out);
  EXPECT_EQ(out.chords.size(), 1u);
  EXPECT_FALSE(state.chordOpen);
}

// The ring holds exactly its capacity: every push up to it is kept, the
// next is refused, and one taken makes room for one more.
TEST(EventRing, HoldsExactlyItsCapacity) {
  EventRing<int, 8> ring;
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(ring.Push(i)) << i;
  EXPECT_FALSE(ring.Push(8));
  EXPECT_EQ(ring.Count(), 8u);
  std::vector<int> taken;
  // An item leaves the ring only if the callback returns true for it. For 0 the count taken is 1
  // and the answer is true; for 1 it is 2 and the answer is false, so 1 stays at the front.
  ring.PopWhile([&](int item) {
    taken.push_back(item);
    return taken.size() < 2;
  });
  EXPECT_EQ(taken, (std::vector<int>{0, 1})) << "the refused item is looked at, not taken";
  EXPECT_TRUE(ring.Push(9));
  EXPECT_FALSE(ring.Push(10));
  taken.clear();
  ring.PopAll([&](int item) { taken.push_back(item); });
  // 1 comes up again because it was only looked at, 8 and 10 are missing because they were
  // refused, and 9 comes last.
  EXPECT_EQ(taken, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9}));
  EXPECT_TRUE(ring.Empty());
}

// The wake-up is the earlier of two times: the oldest event plus the delay, and the open chord's
// start plus its window. 0.954 + 0.05 gives 1.004, and a chord from 1.000 gives 1.0625, which
// beats an event due at 1.10.
TEST(NextWake, IsTheEarliestThingToDo) {
  ChordState idle(0.0);
  ChordState collecting(0.0);
  collecting.chordOpen = true;
  collecting.chordStart = 1.000;
  const double none = std::numeric_limits<double>::infinity();
  EXPECT_EQ(NextWake(none, idle, 0.05), none) << "nothing to do: no wake-up at all";
  EXPECT_DOUBLE_EQ(NextWake(0.954, idle, 0.05), 1.004);
  EXPECT_DOUBLE_EQ(NextWake(none, collecting, 0.05), 1.0625);
  EXPECT_DOUBLE_EQ(NextWake(1.05, collecting, 0.05), 1.0625) << "the chord closes first";
  // The function is not told the current time, so its result may already have passed, and the
  // caller must take that as a call to act at once.
  EXPECT_DOUBLE_EQ(NextWake(0.9, idle, 0.05), 0.95) << "overdue event";
  // An empty queue gives infinity, which is just what NextWake reads as no event waiting.
  EXPECT_EQ(OldestTime({}), none);
  EXPECT_EQ(OldestTime({NoteEvent{2.0}, NoteEvent{1.5}}), 1.5);
}

}  // namespace
