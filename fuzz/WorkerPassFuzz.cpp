// Arbitrary note messages at arbitrary times through decoding and the
// worker's pass, with a fake clock that only moves forward, passes at any
// moment (on time or late) and settings that change at any moment, as the
// window may change them.
//
// Input: the minimum length (signed 16-bit ms), the minimum velocity (signed
// byte) and the clock's start (32-bit ms), then operations, each one byte
// whose low two bits say what it is:
//   0  a message arrives now: the string, then a byte whose top bit makes it
//      a note-off and whose rest gives the note (mod 30: 0 to 26 are frets
//      above the open string, 25 and 26 beyond the last; 27 to 29 are 3 to
//      1 below it), then the velocity (7 bits; 0 for a note-on is a
//      note-off)
//   1  the clock moves on by a 16-bit count of 10 us (0 to 655 ms)
//   2  a worker pass: HandleQueue then CloseChordIfDue, as the worker runs it
//   3  new settings: minimum length and minimum velocity, as in the header
// At the end the clock moves past every delay and the chord window, and a
// last pass runs.
//
// The checks are stated over the messages and their arrival times, kept in
// a log of their own by the rules' reference statement (tests/support/
// ReferenceRules.h), not over the queue:
// - Input: a note-on in fret range is an event; a note-off, or a note-on of
//   velocity 0, is an event only when it is for the string's most recent
//   note-on (the sounding note) or the string has had none.
// - A pass at `now` with delay `d` handles exactly the events that arrived
//   more than `d` before `now` and were not handled yet, in arrival order:
//   nothing is sent before its delay, nothing due is left behind.
// - A release (or a note not above the minimum velocity) yields exactly one
//   open-string message: every release of the sounding note is heard.
// - A note above the minimum is dropped if and only if a later event on its
//   string arrived after it and no more than `d` after it; otherwise it
//   yields its fret message, then its strike message.
// - Every data byte is below 0x80; no chord stays open past its window; the
//   next wake-up is no later than the oldest event's due time, the chord
//   window's end or the worker's wait cap.
// - At the end every event was handled once and every played note was
//   reported in exactly one chord.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Adapter.h"
#include "Decode.h"
#include "FuzzCheck.h"
#include "WorkerPass.h"
#include "support/ReferenceRules.h"

namespace {

class Recorder : public IPassOutput {
 public:
  void Send(const AdapterMessage& message) override { messages.push_back(message); }
  void ChordSent(const int frets[kStringCount]) override {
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

void CheckBytes(const AdapterMessage& m) {
  FUZZ_CHECK(m[0] == 0xF0 && m[7] == 0xF7, "framing");
  for (std::size_t i = 1; i + 1 < m.size(); ++i)
    FUZZ_CHECK(m[i] < 0x80, "data byte %zu is %02X", i, m[i]);
}

// The events as the guitar played them, by the rules, and which of them a
// pass has handled.
struct Log {
  rules::Input input;
  std::vector<rules::Event> events;
  std::vector<bool> handled;
  long played[kStringCount] = {};
};

void CheckedPass(std::vector<NoteEvent>& queue, double now, double delay, int minVelocity,
                 ChordState& state, Recorder& out, Log& log) {
  const std::size_t sentBefore = out.messages.size();
  HandleQueue(queue, now, delay, minVelocity, state, out);

  std::vector<AdapterMessage> expected;
  std::size_t waiting = 0;
  for (std::size_t i = 0; i < log.events.size(); ++i) {
    const rules::Event& e = log.events[i];
    if (log.handled[i]) continue;
    if (!(now - e.time > delay)) {
      ++waiting;
      continue;
    }
    log.handled[i] = true;
    const std::vector<AdapterMessage> output = rules::Output(log.events, i, delay, minVelocity);
    expected.insert(expected.end(), output.begin(), output.end());
    if (output.size() == 2) ++log.played[e.string];
  }

  const std::size_t sent = out.messages.size() - sentBefore;
  FUZZ_CHECK(sent == expected.size(), "pass at %.9f sent %zu messages, the rules give %zu", now,
             sent, expected.size());
  for (std::size_t k = 0; k < sent; ++k) {
    CheckBytes(out.messages[sentBefore + k]);
    FUZZ_CHECK(out.messages[sentBefore + k] == expected[k], "message %zu of the pass differs", k);
  }
  FUZZ_CHECK(queue.size() == waiting, "%zu events stay queued, %zu are not due", queue.size(),
             waiting);

  CloseChordIfDue(now, state, out);
  FUZZ_CHECK(!state.chordOpen || !(now - state.chordStart > kChordWindow),
             "a chord stays open past its window");

  const double oldest = OldestTime(queue);
  const double wake = NextWake(oldest, state, delay, now, kWorkerWaitCap);
  FUZZ_CHECK(wake <= now + kWorkerWaitCap, "wake-up %.9f after the cap", wake);
  if (!queue.empty()) FUZZ_CHECK(wake <= oldest + delay, "wake-up after the oldest event is due");
  if (state.chordOpen)
    FUZZ_CHECK(wake <= state.chordStart + kChordWindow, "wake-up after the chord window");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  double delay = DelaySeconds(in.S16());
  int minVelocity = static_cast<signed char>(in.Byte());
  double now = static_cast<double>(in.U32()) * 0.001;

  ChordState state(now);
  Recorder out;
  Log log;
  StringNotes notes;
  std::vector<NoteEvent> queue;

  while (!in.Done()) {
    const unsigned op = in.Byte();
    switch (op & 3) {
      case 0: {
        const int string = static_cast<int>(in.Byte() % kStringCount);
        const unsigned kind = in.Byte();
        const int velocity = static_cast<int>(in.Byte() & 0x7F);
        const bool noteOff = (kind & 0x80) != 0;
        const int offset = static_cast<int>((kind & 0x7F) % 30);
        const int note = kStandardTuning[string] + (offset >= 27 ? offset - 30 : offset);
        const unsigned char message[3] = {
            static_cast<unsigned char>((noteOff ? 0x80 : 0x90) | string),
            static_cast<unsigned char>(note), static_cast<unsigned char>(velocity)};
        NoteEvent e;
        const bool queued = DecodeMessage(message, sizeof message, kStandardTuning, now, notes, e);
        rules::Event arrival;
        const bool event =
            log.input.Arrive(string, noteOff, note, velocity, now, kStandardTuning, &arrival);
        FUZZ_CHECK(queued == event, "%02X %d %d queued %d, the rules say %d", message[0], note,
                   velocity, queued, event);
        if (queued) {
          FUZZ_CHECK(e.time == now && e.string == string && e.velocity == arrival.velocity,
                     "the event does not match the message");
          if (arrival.velocity > 0) FUZZ_CHECK(e.note == arrival.note, "note %d", e.note);
          queue.push_back(e);
          log.events.push_back(arrival);
          log.handled.push_back(false);
        }
        break;
      }
      case 1:
        now += in.U16() * 1e-5;
        break;
      case 2:
        CheckedPass(queue, now, delay, minVelocity, state, out, log);
        break;
      case 3:
        delay = DelaySeconds(in.S16());
        minVelocity = static_cast<signed char>(in.Byte());
        break;
    }
  }

  now += std::fabs(delay) + 1.0;
  CheckedPass(queue, now, delay, minVelocity, state, out, log);
  FUZZ_CHECK(queue.empty(), "%zu events never handled", queue.size());
  for (bool handled : log.handled) FUZZ_CHECK(handled, "an event was never handled");
  now += kChordWindow + 1.0;
  CloseChordIfDue(now, state, out);
  FUZZ_CHECK(!state.chordOpen, "the last chord was never reported");
  for (int s = 0; s < kStringCount; ++s)
    FUZZ_CHECK(out.reportedNotes[s] == log.played[s],
               "string %d: %ld notes played, %ld in chord reports", s, log.played[s],
               out.reportedNotes[s]);
  return 0;
}
