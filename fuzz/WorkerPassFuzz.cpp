// Arbitrary note messages at arbitrary times through decoding and the
// worker's pass, with a fake clock that only moves forward, passes at any
// moment (on time or late) and settings that change at any moment, as the
// window may change them.
//
// Input: the minimum length (signed 16-bit ms), the minimum velocity (signed
// byte) and the clock's start (32-bit ms), then operations, each one byte
// whose low two bits say what it is:
//   0  a message arrives now: the channel (mod 16), then a byte whose top
//      bit makes it a note-off and whose rest gives the note (mod 30: 0 to
//      26 are frets above the open string, 25 and 26 beyond the last; 27 to
//      29 are 3 to 1 below it), then the velocity (7 bits; 0 for a note-on
//      is a note-off)
//   1  the clock moves on by a 16-bit count of 10 us (0 to 655 ms)
//   2  a worker pass: HandleQueue then CloseChordIfDue, as the worker runs it
//   3  new settings: minimum length and minimum velocity, as in the header,
//      the first channel (a signed byte), then a byte whose low six bits say
//      which strings get a minimum velocity of their own, each a signed
//      byte (outside 0 to 127 the string follows the common minimum)
// At the end the clock moves past every delay and the chord window, and a
// last pass runs.
//
// The checks are stated over the messages and their arrival times, kept in
// a log of their own by the rules' reference statement
// (reference/ReferenceRules.h), not over the queue:
// - Input: only the six channels from the first channel are strings. A
//   note-on in fret range is an event; a note-off, or a note-on of
//   velocity 0, is an event only when it is for the string's most recent
//   note-on (the sounding note) or the string has had none. Every note-on
//   is described with its fate: held, below the open string, above the
//   last fret, or not on a string.
// - A pass at `now` with delay `d` handles exactly the events that arrived
//   more than `d` before `now` and were not handled yet, in arrival order:
//   nothing is sent before its delay, nothing due is left behind.
// - A release (or a note not above the minimum velocity) yields exactly one
//   open-string message: every release of the sounding note is heard.
// - A note above its string's minimum is dropped if and only if a later
//   event on its string arrived after it and no more than `d` after it;
//   otherwise it yields its fret message, then its strike message. Every
//   note-on handled is reported once, in order, as sent (with its fret), too
//   short or too soft (with its velocity); releases never.
// - Every data byte is below 0x80; no chord stays open past its window; the
//   next wake-up is no later than the oldest event's due time or the chord
//   window's end, and there is none with nothing to do.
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
#include "NoteMonitor.h"
#include "ReferenceRules.h"
#include "WorkerPass.h"

namespace {

class Recorder : public IPassOutput {
 public:
  void Send(const AdapterMessage& message) override { messages.push_back(message); }
  void NoteHandled(const NoteEvent& event, NoteFate fate) override {
    FUZZ_CHECK(event.velocity > 0, "a release was reported");
    monitor.Handled(event, fate);
    fates.push_back({event.string, fate, fate == NoteFate::TooSoft ? event.velocity : event.fret});
  }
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
  struct Fate {
    int string;
    NoteFate fate;
    int value;
    bool operator==(const Fate& o) const {
      return string == o.string && fate == o.fate && value == o.value;
    }
  };
  std::vector<AdapterMessage> messages;
  std::vector<Fate> fates;
  NoteMonitor monitor;
  long reportedNotes[kStringCount] = {};
};

void CheckBytes(const AdapterMessage& m) {
  FUZZ_CHECK(m[0] == 0xF0 && m[7] == 0xF7, "framing");
  for (std::size_t i = 1; i + 1 < m.size(); ++i)
    FUZZ_CHECK(m[i] < 0x80, "data byte %zu is %02X", i, m[i]);
}

// The events as the guitar played them, by the rules, and for each its
// fret, its serial at the monitor and whether a pass has handled it.
struct Log {
  rules::Input input;
  std::vector<rules::Event> events;
  std::vector<int> frets;
  std::vector<std::uint32_t> serials;
  std::vector<bool> handled;
  // What the string monitor must show: the latest note-on and its fate.
  MonitorEntry shown[kStringCount];
  long played[kStringCount] = {};
};

struct Settings {
  double delay;
  int minVelocity;
  int firstChannel = 1;
  int own[kStringCount] = {-1, -1, -1, -1, -1, -1};
  // The minimum each string's notes must exceed, by the rules.
  int MinVelocity(int string) const {
    return own[string] >= 0 && own[string] <= 127 ? own[string] : minVelocity;
  }
};

void CheckedPass(std::vector<NoteEvent>& queue, double now, const Settings& settings,
                 ChordState& state, Recorder& out, Log& log) {
  const double delay = settings.delay;
  const std::size_t sentBefore = out.messages.size();
  const std::size_t fatesBefore = out.fates.size();
  int minVelocities[kStringCount];
  StringMinVelocities(settings.minVelocity, settings.own, minVelocities);
  HandleQueue(queue, now, delay, minVelocities, state, out);

  std::vector<AdapterMessage> expected;
  std::vector<Recorder::Fate> fates;
  std::size_t waiting = 0;
  for (std::size_t i = 0; i < log.events.size(); ++i) {
    const rules::Event& e = log.events[i];
    if (log.handled[i]) continue;
    if (!(now - e.time > delay)) {
      ++waiting;
      continue;
    }
    log.handled[i] = true;
    const std::vector<AdapterMessage> output =
        rules::Output(log.events, i, delay, settings.MinVelocity(e.string));
    expected.insert(expected.end(), output.begin(), output.end());
    if (!rules::Plays(e, settings.MinVelocity(e.string))) {
      if (e.velocity > 0) fates.push_back({e.string, NoteFate::TooSoft, e.velocity});
    } else if (!output.empty()) {
      ++log.played[e.string];
      fates.push_back({e.string, NoteFate::Sent, log.frets[i]});
    } else {
      fates.push_back({e.string, NoteFate::TooShort, log.frets[i]});
    }
    MonitorEntry& shown = log.shown[e.string];
    if (e.velocity > 0 && log.serials[i] == shown.serial) {
      shown.fate = fates.back().fate;
      shown.value = fates.back().value;
    }
  }

  const std::size_t sent = out.messages.size() - sentBefore;
  FUZZ_CHECK(sent == expected.size(), "pass at %.9f sent %zu messages, the rules give %zu", now,
             sent, expected.size());
  for (std::size_t k = 0; k < sent; ++k) {
    CheckBytes(out.messages[sentBefore + k]);
    FUZZ_CHECK(out.messages[sentBefore + k] == expected[k], "message %zu of the pass differs", k);
  }
  FUZZ_CHECK(out.fates.size() - fatesBefore == fates.size(), "%zu notes reported, %zu handled",
             out.fates.size() - fatesBefore, fates.size());
  for (std::size_t k = 0; k < fates.size(); ++k)
    FUZZ_CHECK(out.fates[fatesBefore + k] == fates[k], "fate %zu of the pass differs", k);
  FUZZ_CHECK(queue.size() == waiting, "%zu events stay queued, %zu are not due", queue.size(),
             waiting);

  for (int s = 0; s < kStringCount; ++s) {
    const MonitorEntry shown = out.monitor.String(s);
    const MonitorEntry& want = log.shown[s];
    FUZZ_CHECK(shown.serial == want.serial && shown.fate == want.fate,
               "string %d: the monitor shows note %u fate %d, not note %u fate %d", s, shown.serial,
               static_cast<int>(shown.fate), want.serial, static_cast<int>(want.fate));
    if (want.fate == NoteFate::Sent || want.fate == NoteFate::TooSoft)
      FUZZ_CHECK(shown.value == want.value, "string %d: value %d, not %d", s, shown.value,
                 want.value);
  }

  CloseChordIfDue(now, state, out);
  FUZZ_CHECK(!state.chordOpen || !(now - state.chordStart > kChordWindow),
             "a chord stays open past its window");

  const double oldest = OldestTime(queue);
  const double wake = NextWake(oldest, state, delay);
  if (queue.empty() && !state.chordOpen)
    FUZZ_CHECK(std::isinf(wake), "a wake-up at %.9f with nothing to do", wake);
  if (!queue.empty()) FUZZ_CHECK(wake <= oldest + delay, "wake-up after the oldest event is due");
  if (state.chordOpen)
    FUZZ_CHECK(wake <= state.chordStart + kChordWindow, "wake-up after the chord window");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  Settings settings{DelaySeconds(in.S16()), static_cast<signed char>(in.Byte())};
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
        const int channel = static_cast<int>(in.Byte() % 16);
        const int string = channel - (settings.firstChannel - 1);
        const bool onString = string >= 0 && string < kStringCount;
        const unsigned kind = in.Byte();
        const int velocity = static_cast<int>(in.Byte() & 0x7F);
        const bool noteOff = (kind & 0x80) != 0;
        const int offset = static_cast<int>((kind & 0x7F) % 30);
        const int open = kStandardTuning[onString ? string : channel % kStringCount];
        const int note = open + (offset >= 27 ? offset - 30 : offset);
        const unsigned char message[3] = {
            static_cast<unsigned char>((noteOff ? 0x80 : 0x90) | channel),
            static_cast<unsigned char>(note), static_cast<unsigned char>(velocity)};
        NoteEvent e;
        IncomingNote incoming;
        const bool queued = DecodeMessage(message, sizeof message, kStandardTuning,
                                          settings.firstChannel, now, notes, e, &incoming);
        const bool noteOn = !noteOff && velocity > 0;
        const int fret = note - open;
        const NoteFate fate = !noteOn           ? NoteFate::None
                              : !onString       ? NoteFate::NotAString
                              : fret < 0        ? NoteFate::BelowOpen
                              : fret > kMaxFret ? NoteFate::AboveTop
                                                : NoteFate::Held;
        FUZZ_CHECK(incoming.fate == fate, "channel %d note %d: fate %d, the rules say %d",
                   channel + 1, note, static_cast<int>(incoming.fate), static_cast<int>(fate));
        if (fate != NoteFate::None) {
          e.serial = out.monitor.Arrived(incoming);
          if (onString) log.shown[string] = MonitorEntry{e.serial, fate, note, 0};
        }
        if (!onString) {
          FUZZ_CHECK(!queued, "channel %d is not a string under first channel %d", channel + 1,
                     settings.firstChannel);
          break;
        }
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
          log.frets.push_back(arrival.velocity > 0 ? fret : 0);
          log.serials.push_back(e.serial);
          log.handled.push_back(false);
        }
        break;
      }
      case 1:
        now += in.U16() * 1e-5;
        break;
      case 2:
        CheckedPass(queue, now, settings, state, out, log);
        break;
      case 3: {
        settings.delay = DelaySeconds(in.S16());
        settings.minVelocity = static_cast<signed char>(in.Byte());
        settings.firstChannel = ClampFirstChannel(static_cast<signed char>(in.Byte()));
        const unsigned own = in.Byte();
        for (int s = 0; s < kStringCount; ++s)
          settings.own[s] = own & (1u << s) ? static_cast<signed char>(in.Byte()) : -1;
        break;
      }
    }
  }

  now += std::fabs(settings.delay) + 1.0;
  CheckedPass(queue, now, settings, state, out, log);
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
