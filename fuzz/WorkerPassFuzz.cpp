// Arbitrary event sequences at arbitrary times through the worker's pass,
// with a fake clock that only moves forward and settings that change at any
// moment, as the window may change them.
//
// Input: the minimum length (signed 16-bit ms), the minimum velocity (signed
// byte) and the clock's start (32-bit ms), then operations, each one byte
// whose low two bits say what it is:
//   0  an event arrives now: string, then a byte whose top bit marks a
//      release and whose rest is the fret (mod 25), then the velocity
//   1  the clock moves on by a 16-bit count of 10 us (0 to 655 ms)
//   2  a worker pass: HandleQueue then CloseChordIfDue, as the worker runs it
//   3  new settings: minimum length and minimum velocity, as in the header
// At the end the clock moves past every delay and the chord window, and a
// last pass runs.
//
// Checked on every pass: nothing is sent for an event before its delay has
// passed; each release and soft note sends exactly one open-string message;
// each played note sends its fret then its strike message, unless a later
// event on its string (by time) is queued, which cancels it; the messages
// come in queue order; events not yet due stay queued in order; every data
// byte is below 0x80; the next wake-up is no later than the oldest event's
// due time. At the end: the queue is empty, every event was handled once,
// and every played note was reported in exactly one chord.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "Adapter.h"
#include "FuzzCheck.h"
#include "WorkerPass.h"

namespace {

constexpr double kWaitCap = 0.005;  // as the worker

class Recorder : public IPassOutput {
 public:
  void Send(const AdapterMessage& message) override { messages.push_back(message); }
  void ChordSent(const int frets[6]) override {
    bool any = false;
    for (int s = 0; s < kStringCount; ++s) {
      FUZZ_CHECK(frets[s] == kNoFret || (frets[s] >= 0 && frets[s] <= kMaxFret),
                 "chord fret %d on string %d", frets[s], s);
      if (frets[s] != kNoFret) {
        any = true;
        ++reportedNotes[s];
      }
    }
    FUZZ_CHECK(any, "an empty chord was reported");
  }
  std::vector<AdapterMessage> messages;
  long reportedNotes[kStringCount] = {};
};

bool Same(const AdapterMessage& a, const AdapterMessage& b) { return a == b; }

void CheckBytes(const AdapterMessage& m) {
  FUZZ_CHECK(m[0] == 0xF0 && m[7] == 0xF7, "framing");
  for (std::size_t i = 1; i + 1 < m.size(); ++i)
    FUZZ_CHECK(m[i] < 0x80, "data byte %zu is %02X", i, m[i]);
}

struct Totals {
  long arrived = 0;
  long handled = 0;
  long opened = 0;  // releases and soft notes
  long played[kStringCount] = {};
  long cancelled = 0;
};

// One pass, checked against the rules applied to the queue as it stood.
void CheckedPass(std::vector<NoteEvent>& queue, double now, double delay, int minVelocity,
                 ChordState& state, Recorder& out, Totals& totals) {
  const std::vector<NoteEvent> before = queue;
  const std::size_t sentBefore = out.messages.size();
  HandleQueue(queue, now, delay, minVelocity, state, out);

  std::vector<AdapterMessage> expected;
  std::vector<NoteEvent> stays;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const NoteEvent& e = before[i];
    if (!(now - e.time > delay)) {
      stays.push_back(e);
      continue;
    }
    ++totals.handled;
    // A release, or a note-on of velocity 0, sends the open string whatever
    // the minimum; a note above the minimum is played.
    if (e.velocity > 0 && e.velocity > minVelocity) {
      bool later = false;
      for (std::size_t j = i + 1; j < before.size(); ++j)
        later = later || (before[j].string == e.string && before[j].time > e.time);
      if (later) {
        ++totals.cancelled;
      } else {
        expected.push_back(FretMessage(e.string, kStandardTuning[e.string] + e.fret));
        expected.push_back(StrikeMessage(e.string));
        ++totals.played[e.string];
      }
    } else {
      expected.push_back(FretMessage(e.string, kStandardTuning[e.string]));
      ++totals.opened;
    }
  }

  const std::size_t sent = out.messages.size() - sentBefore;
  FUZZ_CHECK(sent == expected.size(), "pass at %.9f sent %zu messages, the rules give %zu", now,
             sent, expected.size());
  for (std::size_t k = 0; k < sent; ++k) {
    CheckBytes(out.messages[sentBefore + k]);
    FUZZ_CHECK(Same(out.messages[sentBefore + k], expected[k]), "message %zu of the pass differs",
               k);
  }
  FUZZ_CHECK(queue.size() == stays.size(), "%zu events stay queued, the rules keep %zu",
             queue.size(), stays.size());
  for (std::size_t k = 0; k < stays.size(); ++k) {
    FUZZ_CHECK(queue[k].time == stays[k].time && queue[k].string == stays[k].string &&
                   queue[k].fret == stays[k].fret && queue[k].velocity == stays[k].velocity &&
                   !queue[k].cancelled,
               "queued event %zu changed or moved", k);
  }

  CloseChordIfDue(now, state, out);
  FUZZ_CHECK(!state.chordOpen || !(now - state.chordStart > kChordWindow),
             "a chord stays open past its window");

  const double oldest = OldestTime(queue);
  const double wake = NextWake(oldest, state, delay, now, kWaitCap);
  FUZZ_CHECK(wake <= now + kWaitCap, "wake-up %.9f after the cap", wake);
  if (!queue.empty()) FUZZ_CHECK(wake <= oldest + delay, "wake-up after the oldest event is due");
  if (state.chordOpen)
    FUZZ_CHECK(wake <= state.chordStart + kChordWindow, "wake-up after the chord window");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  double delay = in.S16() * 0.001;  // as the worker turns the minimum length into seconds
  int minVelocity = static_cast<signed char>(in.Byte());
  double now = static_cast<double>(in.U32()) * 0.001;

  ChordState state(now);
  Recorder out;
  Totals totals;
  std::vector<NoteEvent> queue;

  while (!in.Done()) {
    const unsigned op = in.Byte();
    switch (op & 3) {
      case 0: {
        const int string = static_cast<int>(in.Byte() % kStringCount);
        const unsigned kind = in.Byte();
        const int velocity = static_cast<int>(in.Byte() & 0x7F);
        NoteEvent e;
        e.time = now;
        e.string = string;
        if ((kind & 0x80) == 0) {
          e.fret = static_cast<int>((kind & 0x7F) % (kMaxFret + 1));
          e.velocity = velocity;
          e.note = kStandardTuning[string] + e.fret;
        }
        queue.push_back(e);
        ++totals.arrived;
        break;
      }
      case 1:
        now += in.U16() * 1e-5;
        break;
      case 2:
        CheckedPass(queue, now, delay, minVelocity, state, out, totals);
        break;
      case 3:
        delay = in.S16() * 0.001;
        minVelocity = static_cast<signed char>(in.Byte());
        break;
    }
  }

  now += std::fabs(delay) + 1.0;
  CheckedPass(queue, now, delay, minVelocity, state, out, totals);
  FUZZ_CHECK(queue.empty(), "%zu events never handled", queue.size());
  now += kChordWindow + 1.0;
  CloseChordIfDue(now, state, out);
  FUZZ_CHECK(totals.handled == totals.arrived, "%ld events arrived, %ld handled", totals.arrived,
             totals.handled);
  FUZZ_CHECK(!state.chordOpen, "the last chord was never reported");
  for (int s = 0; s < kStringCount; ++s)
    FUZZ_CHECK(out.reportedNotes[s] == totals.played[s],
               "string %d: %ld notes played, %ld in chord reports", s, totals.played[s],
               out.reportedNotes[s]);
  return 0;
}
