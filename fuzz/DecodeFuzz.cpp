// Arbitrary bytes of any length, against any tuning, into DecodeMessage.
//
// Input: one byte choosing the tuning (its value mod 3: 0 standard; 1 six
// signed bytes added to standard; 2 six arbitrary 32-bit notes, as a typed
// note name can give) and what came before on the message's string (its
// value / 3 mod 3: no note-on yet; a note-on of the message's note; a
// note-on of another note), one byte giving the first channel (a signed
// byte: stored values out of range included), the tuning bytes, then the
// message itself: everything that is left.
// Checks that exactly the note-on (fret 0..24) and note-off messages of the
// six channels from the first channel (taken into 1..11) are queued, a
// note-off (or note-on of velocity 0) only when it is for the string's most
// recent note-on or the string has had none, with the fields the rules
// give, that every note-on of velocity above 0 is described with the fate
// the rules give, and that the messages the worker would send for the event
// are well formed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Adapter.h"
#include "Decode.h"
#include "FuzzCheck.h"

namespace {

void CheckAdapterMessage(const AdapterMessage& m, int string, int command, int value) {
  FUZZ_CHECK(m[0] == 0xF0 && m[1] == 0x08 && m[2] == 0x40 && m[3] == 0x0A && m[7] == 0xF7,
             "bad framing");
  for (std::size_t i = 1; i + 1 < m.size(); ++i)
    FUZZ_CHECK(m[i] < 0x80, "data byte %zu is %02X", i, m[i]);
  FUZZ_CHECK(m[4] == command && m[5] == string + 1 && m[6] == value,
             "command %02X string %d value %d for %d %d %d", m[4], m[5], m[6], command, string,
             value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  int tuning[kStringCount];
  const unsigned first = in.Byte();
  const unsigned mode = first % 3;
  const unsigned before = first / 3 % 3;
  const int firstChannel = static_cast<signed char>(in.Byte());
  const int firstUsed = firstChannel < 1 ? 1 : firstChannel > 11 ? 11 : firstChannel;
  for (int s = 0; s < kStringCount; ++s) {
    if (mode == 0)
      tuning[s] = kStandardTuning[s];
    else if (mode == 1)
      tuning[s] = kStandardTuning[s] + static_cast<signed char>(in.Byte());
    else
      tuning[s] = in.S32();
  }
  std::size_t length;
  const unsigned char* rest = in.Rest(&length);
  // A copy of exactly `length` bytes, so that any read past the message is
  // caught by the address checker.
  std::vector<unsigned char> message(rest, rest + length);
  const unsigned char* bytes = message.empty() ? nullptr : message.data();

  StringNotes notes;
  const int channel = length > 0 ? message[0] & 0x0F : 0;
  const bool onString = channel >= firstUsed - 1 && channel < firstUsed - 1 + kStringCount;
  const int string = onString ? channel - (firstUsed - 1) : -1;
  const int messageNote = length > 1 ? message[1] : 0;
  if (onString && before == 1) notes.last[string] = messageNote;
  if (onString && before == 2) notes.last[string] = (messageNote + 1) & 0x7F;

  NoteEvent event;
  event.string = -7;
  IncomingNote incoming;
  incoming.fate = NoteFate::Sent;  // never left so
  const double now = 1234.5;
  const bool queued =
      DecodeMessage(bytes, length, tuning, firstChannel, now, notes, event, &incoming);

  // What the rules say, worked out independently and in 64 bits.
  bool expected = false;
  NoteFate fate = NoteFate::None;
  long long fret = 0;
  bool noteOn = false;
  if (length >= 3) {
    const int status = message[0] & 0xF0;
    const bool release = status == 0x80 || (status == 0x90 && message[2] == 0);
    const bool stale = release && before == 2;
    if (onString && status == 0x90) {
      fret = static_cast<long long>(message[1]) - tuning[string];
      noteOn = true;
      expected = fret >= 0 && fret <= kMaxFret && !stale;
    } else if (onString && status == 0x80) {
      expected = !stale;
    }
    if (status == 0x90 && message[2] > 0) {
      fate = !onString         ? NoteFate::NotAString
             : fret < 0        ? NoteFate::BelowOpen
             : fret > kMaxFret ? NoteFate::AboveTop
                               : NoteFate::Held;
      if (onString)
        FUZZ_CHECK(notes.last[string] == message[1], "a note-on is the string's most recent");
    }
  }
  FUZZ_CHECK(queued == expected, "queued %d, expected %d (length %zu)", queued, expected, length);
  FUZZ_CHECK(incoming.fate == fate, "fate %d, expected %d", static_cast<int>(incoming.fate),
             static_cast<int>(fate));
  if (fate != NoteFate::None) {
    FUZZ_CHECK(incoming.channel == channel && incoming.string == string &&
                   incoming.note == message[1] && incoming.velocity == message[2],
               "the incoming note does not match the message");
  } else {
    FUZZ_CHECK(incoming.channel == -1, "only a note-on is described");
  }
  if (!queued) return 0;

  FUZZ_CHECK(event.time == now, "time");
  FUZZ_CHECK(event.string == string, "string %d, expected %d", event.string, string);
  FUZZ_CHECK(!event.cancelled, "a new event is never cancelled");
  if (noteOn) {
    FUZZ_CHECK(event.fret == fret, "fret %d, expected %lld", event.fret, fret);
    FUZZ_CHECK(event.velocity == message[2], "velocity %d", event.velocity);
    FUZZ_CHECK(event.note == kStandardTuning[string] + fret, "note %d", event.note);
    CheckAdapterMessage(FretMessage(event.string, event.note), string, 0x01, event.note);
    CheckAdapterMessage(StrikeMessage(event.string), string, 0x05, 0x6E);
  } else {
    FUZZ_CHECK(event.velocity == 0 && event.fret == 0, "a release has no velocity or fret");
  }
  // Whatever was decoded, a release or soft note sends the open string.
  CheckAdapterMessage(FretMessage(event.string, kStandardTuning[event.string]), string, 0x01,
                      kStandardTuning[string]);
  return 0;
}
