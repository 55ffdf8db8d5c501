#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ChordPacking.h"
#include "NoteName.h"
#include "StatusLine.h"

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

struct StatusCase {
  std::vector<std::pair<int, const char*>> set;
  const char* line;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class StatusLineTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusLineTest, Composes) {
  wxString slots[8];
  for (const auto& [slot, text] : GetParam().set) slots[slot] = text;
  EXPECT_EQ(ComposeStatus(slots, 8), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, StatusLineTest,
    ::testing::Values(StatusCase{{}, ""},
                      StatusCase{{{3, "Error: Unknown note x."}}, "Error: Unknown note x."},
                      StatusCase{{{6, "six"}, {1, "one"}, {4, "four"}}, "one (+2 more)"},
                      StatusCase{{{0, "in"}, {1, "out"}}, "in (+1 more)"},
                      StatusCase{{{7, "last"}}, "last"}, StatusCase{{{2, ""}}, ""}));

TEST(ChordPacking, RoundTripsEveryStringAndKeepsHighBitsClear) {
  const int frets[6] = {255, 255, 255, 2, 2, 0};
  const PackedChord chord = PackChord(frets);
  EXPECT_EQ(chord.value, 0xFFFFFF);
  EXPECT_EQ(chord.extra, 0x000202);
  for (int s = 0; s < 6; ++s) EXPECT_EQ(UnpackChord(chord, s), frets[s]);
  const int high[6] = {24, 0, 13, 255, 7, 24};
  for (int s = 0; s < 6; ++s) EXPECT_EQ(UnpackChord(PackChord(high), s), high[s]);
}

}  // namespace
