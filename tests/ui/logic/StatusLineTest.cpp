// The status line composed from its slots, and a slot told ahead of the others.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "StatusLine.h"

namespace {

struct StatusCase {
  std::vector<std::pair<int, const char*>> set;
  const char* line;
  const char* details;  // every message, one a line
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class StatusLineTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusLineTest, Composes) {
  std::string slots[8];
  for (const auto& [slot, text] : GetParam().set) slots[slot] = text;
  EXPECT_EQ(ComposeStatus(slots, 8), GetParam().line);
  EXPECT_EQ(StatusDetails(slots, 8), GetParam().details);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, StatusLineTest,
    ::testing::Values(
        StatusCase{{}, "", ""},
        StatusCase{
            {{3, "Error: Unknown note x."}}, "Error: Unknown note x.", "Error: Unknown note x."},
        StatusCase{{{6, "six"}, {1, "one"}, {4, "four"}}, "one (+2 more)", "one\nfour\nsix"},
        StatusCase{{{0, "in"}, {1, "out"}}, "in (+1 more)", "in\nout"},
        StatusCase{{{7, "last"}}, "last", "last"}, StatusCase{{{2, ""}}, "", ""},
        // A message is shown as it is: its own percent signs and UTF-8 too.
        StatusCase{{{1, "50% of \"%s\" \u2013 %d"}, {5, "caf\u00e9\u2026"}},
                   "50% of \"%s\" \u2013 %d (+1 more)",
                   "50% of \"%s\" \u2013 %d\ncaf\u00e9\u2026"}));

// A slot told ahead of the others (a failed save) comes first, the others
// after it by number; empty, or none named, the slots' own order holds.
TEST(StatusLine, ASlotToldFirstComesAheadOfTheOthers) {
  const struct {
    std::vector<std::pair<int, const char*>> set;
    int first;
    const char* line;
    const char* details;
  } cases[] = {
      {{{9, "save"}, {0, "in"}, {1, "out"}}, 9, "save (+2 more)", "save\nin\nout"},
      {{{9, "save"}}, 9, "save", "save"},
      {{{0, "in"}, {1, "out"}}, 9, "in (+1 more)", "in\nout"},
      {{{9, "save"}, {0, "in"}, {12, "sends"}}, -1, "in (+2 more)", "in\nsave\nsends"},
      {{{9, "save"}, {0, "in"}, {12, "sends"}}, 9, "save (+2 more)", "save\nin\nsends"},
      {{}, 9, "", ""},
  };
  for (const auto& c : cases) {
    std::string slots[14];
    for (const auto& [slot, text] : c.set) slots[slot] = text;
    EXPECT_EQ(ComposeStatus(slots, 14, c.first), c.line) << c.line;
    EXPECT_EQ(StatusDetails(slots, 14, c.first), c.details) << c.line;
  }
}

// What the status line says of notes lost on the way in and messages lost
// on the way out: one and many.
TEST(StatusLine, SaysHowManyNotesAndMessagesWereLost) {
  struct Row {
    std::string (*text)(long);
    long total;
    const char* expected;
  };
  const Row rows[] = {
      {NotesDroppedText, 1, "1 note dropped: it came faster than it could be handled"},
      {NotesDroppedText, 517, "517 notes dropped: they came faster than they could be handled"},
      {SendsDroppedText, 1, "1 message not sent: the output port could not take it in time"},
      {SendsDroppedText, 2, "2 messages not sent: the output port could not take them in time"},
      {SendsDroppedText, 1976,
       "1976 messages not sent: the output port could not take them in time"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.text(row.total), row.expected) << row.total;
}

// What the status line says of the settings store: a failed save first,
// else the notes of the file's reading and of edits kept, either or both.
TEST(StatusLine, SaysWhatTheSettingsStoreHasToSay) {
  struct Row {
    bool saved;
    const char* error;
    const char* readNote;
    const char* editNote;
    const char* expected;
  };
  const Row rows[] = {
      {true, "", "", "", ""},
      {false, "Read-only file system", "", "",
       "Settings could not be saved: Read-only file system"},
      {false, "Is a directory", "Settings file: some lines were ignored", "Edits kept",
       "Settings could not be saved: Is a directory"},
      {true, "", "Settings file: some lines were ignored", "",
       "Settings file: some lines were ignored"},
      {true, "", "", "Edits kept", "Edits kept"},
      {true, "", "Settings file: some lines were ignored", "Edits kept",
       "Settings file: some lines were ignored; Edits kept"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SettingsStatusText(row.saved, row.error, row.readNote, row.editNote), row.expected)
        << row.saved << " " << row.error << " " << row.readNote << " " << row.editNote;
  }
}

}  // namespace
