// Note names as the tuning entries take them, and as the window shows notes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "NoteName.h"

namespace {

struct NoteCase {
  std::string text;
  std::optional<int> note;
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class NoteNameTest : public ::testing::TestWithParam<NoteCase> {};

TEST_P(NoteNameTest, Parses) {
  EXPECT_EQ(ParseNoteName(GetParam().text), GetParam().note) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Names, NoteNameTest,
    ::testing::Values(
        // Standard tuning, low to high.
        NoteCase{"e1", 40}, NoteCase{"a1", 45}, NoteCase{"d2", 50}, NoteCase{"g2", 55},
        NoteCase{"b2", 59}, NoteCase{"e3", 64},
        // Case, accidentals, missing and signed octaves.
        NoteCase{"E2", 52}, NoteCase{"eb2", 51}, NoteCase{"f#1", 42}, NoteCase{"c", 24},
        NoteCase{"c0", 24}, NoteCase{"c-1", 12}, NoteCase{"c+1", 36}, NoteCase{"b", 35},
        NoteCase{"bb", 34}, NoteCase{"G#", 32}, NoteCase{"e 1", 40}, NoteCase{"e\t1", 40},
        NoteCase{"d#-2", 3},
        // Not notes.
        NoteCase{"", std::nullopt}, NoteCase{"EB2", std::nullopt}, NoteCase{"h2", std::nullopt},
        NoteCase{"e1x", std::nullopt}, NoteCase{"e1 ", std::nullopt}, NoteCase{"e#b", std::nullopt},
        NoteCase{"e-", std::nullopt}, NoteCase{"e ", std::nullopt}, NoteCase{"#", std::nullopt},
        NoteCase{" e1", std::nullopt}, NoteCase{"e99999999999999999999", std::nullopt},
        NoteCase{"c999999999", std::nullopt}));

// A note number's name, as the monitor and the learning step show it, reads
// back as the same note.
TEST(NoteNames, NamesRoundTripThroughTheParser) {
  const struct {
    int note;
    const char* name;
  } cases[] = {{40, "e1"}, {45, "a1"},  {50, "d2"},  {55, "g2"}, {59, "b2"},  {64, "e3"},
               {24, "c0"}, {23, "b-1"}, {12, "c-1"}, {0, "c-2"}, {61, "c#3"}, {127, "g8"}};
  for (const auto& c : cases) {
    EXPECT_EQ(NoteNameOf(c.note), c.name);
    EXPECT_EQ(ParseNoteName(c.name), c.note) << c.name;
  }
}

}  // namespace
