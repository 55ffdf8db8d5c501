/*
 * Feeds raw MIDI bytes to DecodeMessage, one message a row, and checks whether a note event comes
 * out and what it holds. The low four bits of the status byte choose the string, and the fret is
 * the note less that string's entry in kTuning, accepted from 0 to 24. A separate test checks the
 * bytes that FretMessage and StrikeMessage build.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Adapter.h"
#include "Decode.h"

namespace {

// The fields after queued are compared only when it is true, so the zeros of a dropped row mean
// nothing; note is compared only for a velocity above 0.
struct DecodeCase {
  const char* what;
  std::vector<unsigned char> bytes;
  bool queued;
  int string, fret, velocity, note;
};

// Standard tuning, except string index 4 which is dropped a whole step.
constexpr int kTuning[kStringCount] = {64, 59, 55, 50, 43, 40};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.what; }

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, QueuesWhatTheRulesSay) {
  const DecodeCase& c = GetParam();
  NoteEvent event;
  // No string has index -1, so a decode that reports an event without setting its string fails
  // below.
  event.string = -1;
  StringNotes notes;  // no note-on yet: every note-off is a release
  const bool queued = DecodeMessage(c.bytes.data(), c.bytes.size(), kTuning, kDefaultFirstChannel,
                                    12.5, notes, event);
  ASSERT_EQ(queued, c.queued) << c.what;
  if (!queued) return;
  EXPECT_EQ(event.time, 12.5);
  EXPECT_EQ(event.string, c.string);
  EXPECT_EQ(event.fret, c.fret);
  EXPECT_EQ(event.velocity, c.velocity);
  if (c.velocity > 0) {
    EXPECT_EQ(event.note, c.note);
  }
  EXPECT_FALSE(event.cancelled);
}

// On the dropped string, note 43 on 0x94 is fret 43 - 43 = 0, yet the event's note is the standard
// tuning's 45. A note-off gives fret 0 whatever its note, while a note-on of velocity 0 keeps its
// fret, 57 - 55 = 2.
INSTANTIATE_TEST_SUITE_P(
    Messages, DecodeTest,
    ::testing::Values(
        DecodeCase{"road of one note", {0x90, 69, 100}, true, 0, 5, 100, 69},
        DecodeCase{"twelfth fret, string 1", {0x90, 76, 100}, true, 0, 12, 100, 76},
        DecodeCase{"open low string", {0x95, 40, 90}, true, 5, 0, 90, 40},
        DecodeCase{"fret 24 is the last", {0x95, 64, 90}, true, 5, 24, 90, 64},
        DecodeCase{"fret -1 dropped", {0x95, 39, 90}, false, 0, 0, 0, 0},
        DecodeCase{"fret 25 dropped", {0x95, 65, 90}, false, 0, 0, 0, 0},
        DecodeCase{"dropped tuning sends standard notes", {0x94, 43, 80}, true, 4, 0, 80, 45},
        DecodeCase{"velocity 0 stays a note-on", {0x92, 57, 0}, true, 2, 2, 0, 57},
        DecodeCase{"channel 7 ignored", {0x96, 50, 100}, false, 0, 0, 0, 0},
        DecodeCase{"channel 16 ignored", {0x9F, 50, 100}, false, 0, 0, 0, 0},
        DecodeCase{"note-off, any note", {0x82, 127, 64}, true, 2, 0, 0, 0},
        DecodeCase{"note-off below the tuning", {0x85, 0, 0}, true, 5, 0, 0, 0},
        DecodeCase{"note-off channel 7 ignored", {0x86, 60, 0}, false, 0, 0, 0, 0},
        DecodeCase{"pitch bend ignored", {0xE0, 0, 64}, false, 0, 0, 0, 0},
        DecodeCase{"control change ignored", {0xB0, 7, 100}, false, 0, 0, 0, 0},
        DecodeCase{"aftertouch ignored", {0xA0, 64, 10}, false, 0, 0, 0, 0},
        DecodeCase{
            "sysex ignored", {0xF0, 0x08, 0x40, 0x0A, 0x01, 0x01, 0x45, 0xF7}, false, 0, 0, 0, 0},
        DecodeCase{"empty message", {}, false, 0, 0, 0, 0},
        DecodeCase{"note-on of one byte", {0x90}, false, 0, 0, 0, 0},
        DecodeCase{"note-on of two bytes", {0x90, 69}, false, 0, 0, 0, 0},
        DecodeCase{"note-off of two bytes", {0x80, 69}, false, 0, 0, 0, 0}));

// String index 0 goes out as 0x01 and index 5 as 0x06; note 69 is 0x45.
TEST(AdapterMessages, CarryStringPlusOneAndTheNote) {
  EXPECT_EQ(FretMessage(0, 69), (AdapterMessage{0xF0, 0x08, 0x40, 0x0A, 0x01, 0x01, 0x45, 0xF7}));
  EXPECT_EQ(StrikeMessage(5), (AdapterMessage{0xF0, 0x08, 0x40, 0x0A, 0x05, 0x06, 0x6E, 0xF7}));
}

}  // namespace
