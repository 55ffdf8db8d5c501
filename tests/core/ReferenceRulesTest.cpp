// The engine's decoding and worker passes against the rules' own statement
// (reference/ReferenceRules.h), on a table of short performances: what each
// string's receiver gets must be what the rules give for what was played,
// whether the passes run every millisecond or once, late.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Decode.h"
#include "support/RecordingOutput.h"
#include "ReferenceRules.h"
#include "WorkerPass.h"

namespace {

// One note message as the guitar sends it: a note-on (0x9n) or a note-off
// (0x8n) on string `string`, which the first channel 1 puts on channel
// `string` + 1.
struct Played {
  double time;
  int string;
  bool noteOff;
  int note;
  int velocity;
};

struct RulesCase {
  const char* what;
  std::vector<Played> input;
  std::vector<int> tuning = std::vector<int>(kStandardTuning, kStandardTuning + kStringCount);
  double delay = 0.050;
  int minVelocity = 40;
};

void PrintTo(const RulesCase& c, std::ostream* os) { *os << c.what; }

using PerString = std::vector<std::vector<std::string>>;

// What the rules give, string by string, in order.
PerString Reference(const RulesCase& c) {
  rules::Input input;
  std::vector<std::vector<rules::Event>> events(kStringCount);
  for (const Played& p : c.input) {
    rules::Event event;
    if (input.Arrive(p.string, p.noteOff, p.note, p.velocity, p.time, c.tuning.data(), &event))
      events[p.string].push_back(event);
  }
  PerString sent(kStringCount);
  for (int s = 0; s < kStringCount; ++s) {
    for (std::size_t i = 0; i < events[s].size(); ++i)
      for (const AdapterMessage& m : rules::Output(events[s], i, c.delay, c.minVelocity))
        sent[s].push_back(RecordingOutput::Hex(m));
  }
  return sent;
}

// What the engine sends, string by string, with passes at `passes` (and one
// past every delay and chord window at the end).
PerString Engine(const RulesCase& c, std::vector<double> passes) {
  std::vector<NoteEvent> arrivals;
  StringNotes notes;
  for (const Played& p : c.input) {
    const unsigned char bytes[] = {static_cast<unsigned char>((p.noteOff ? 0x80 : 0x90) | p.string),
                                   static_cast<unsigned char>(p.note),
                                   static_cast<unsigned char>(p.velocity)};
    NoteEvent e;
    if (DecodeMessage(bytes, sizeof bytes, c.tuning.data(), kDefaultFirstChannel, p.time, notes, e))
      arrivals.push_back(e);
  }
  const double end = c.input.empty() ? 0 : c.input.back().time;
  passes.push_back(end + c.delay + kChordWindow + 1.0);
  int minVelocities[kStringCount];
  for (int& v : minVelocities) v = c.minVelocity;
  ChordState state{0.0};
  RecordingOutput out;
  std::vector<NoteEvent> queue;
  std::size_t next = 0;
  for (double now : passes) {
    while (next < arrivals.size() && arrivals[next].time <= now) queue.push_back(arrivals[next++]);
    HandleQueue(queue, now, c.delay, minVelocities, state, out);
    CloseChordIfDue(now, state, out);
  }
  EXPECT_TRUE(queue.empty()) << "every event handled";
  PerString sent(kStringCount);
  for (const std::string& m : out.messages) {
    // "F0 08 40 0A kk ss nn F7": the string's number (1 to 6) is ss.
    const int s = std::stoi(m.substr(15, 2), nullptr, 16) - 1;
    EXPECT_TRUE(s >= 0 && s < kStringCount) << m;
    if (s >= 0 && s < kStringCount) sent[s].push_back(m);
  }
  return sent;
}

class ReferenceRulesTest : public ::testing::TestWithParam<RulesCase> {};

TEST_P(ReferenceRulesTest, TheEngineSendsWhatTheRulesGive) {
  const RulesCase& c = GetParam();
  const PerString expected = Reference(c);
  std::vector<double> everyMs;
  const double end = c.input.empty() ? 0 : c.input.back().time + c.delay + kChordWindow;
  for (int ms = 0; ms * 0.001 <= end; ++ms) everyMs.push_back(ms * 0.001);
  EXPECT_EQ(Engine(c, everyMs), expected) << "passes every millisecond";
  EXPECT_EQ(Engine(c, {}), expected) << "one pass, late";
}

constexpr bool On = false, Off = true;
// Standard tuning: string index 0 (channel 1) is open at 64, index 5 at 40.
// Drop D: string index 5 open at 38.
const std::vector<int> kDropD{64, 59, 55, 50, 45, 38};

INSTANTIATE_TEST_SUITE_P(
    Table, ReferenceRulesTest,
    ::testing::Values(
        RulesCase{"a note held past the delay, then released",
                  {{0.0, 0, On, 69, 100}, {0.200, 0, Off, 69, 0}}},
        RulesCase{"a note released within the delay is a ghost",
                  {{0.0, 0, On, 69, 100}, {0.030, 0, Off, 69, 0}}},
        RulesCase{"the next note within the delay cancels the first",
                  {{0.0, 1, On, 61, 100}, {0.020, 1, On, 62, 100}, {0.300, 1, Off, 62, 0}}},
        RulesCase{"a note just past the delay after the last one plays both",
                  {{0.0, 1, On, 61, 100}, {0.0505, 1, On, 62, 100}}},
        RulesCase{"a note not above the minimum velocity sends the open string",
                  {{0.0, 2, On, 60, 40}, {0.200, 2, On, 60, 41}}},
        RulesCase{"a note-on of velocity 0 is a release",
                  {{0.0, 3, On, 57, 100}, {0.100, 3, On, 57, 0}}},
        RulesCase{"a stale note-off, as legato playing sends it, is no release",
                  {{0.0, 4, On, 47, 100},
                   {0.100, 4, On, 49, 100},
                   {0.110, 4, Off, 47, 0},
                   {0.300, 4, Off, 49, 0}}},
        RulesCase{"a note-off before any note-on is a release", {{0.0, 5, Off, 45, 0}}},
        RulesCase{"notes below the open string or above fret 24 are no events",
                  {{0.0, 5, On, 39, 100},
                   {0.100, 5, On, 65, 100},
                   {0.200, 5, Off, 65, 0},
                   {0.300, 5, On, 0, 0}}},
        RulesCase{"a chord across the strings and its release",
                  {{0.0, 5, On, 43, 90},
                   {0.002, 4, On, 47, 90},
                   {0.004, 3, On, 50, 90},
                   {0.006, 2, On, 55, 90},
                   {0.008, 1, On, 59, 90},
                   {0.010, 0, On, 67, 90},
                   {0.400, 5, Off, 43, 0},
                   {0.401, 4, Off, 47, 0},
                   {0.402, 3, Off, 50, 0},
                   {0.403, 2, Off, 55, 0},
                   {0.404, 1, Off, 59, 0},
                   {0.405, 0, Off, 67, 0}}},
        RulesCase{"drop D: the low string's frets count from D",
                  {{0.0, 5, On, 38, 100}, {0.100, 5, On, 40, 100}, {0.200, 5, Off, 40, 0}},
                  kDropD},
        RulesCase{"no delay: every note plays",
                  {{0.0, 0, On, 69, 100}, {0.001, 0, On, 70, 100}, {0.002, 0, Off, 70, 0}},
                  std::vector<int>(kStandardTuning, kStandardTuning + kStringCount),
                  0.0},
        RulesCase{"a minimum velocity of 0 still lets no release play",
                  {{0.0, 2, On, 60, 1}, {0.100, 2, Off, 60, 0}},
                  std::vector<int>(kStandardTuning, kStandardTuning + kStringCount),
                  0.050,
                  0}));

}  // namespace
