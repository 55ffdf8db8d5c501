#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "AboutInfo.h"
#include "ChordQueue.h"
#include "CommandLine.h"
#include "ConnectRetry.h"
#include "FilterRange.h"
#include "FrameTick.h"
#include "ListFit.h"
#include "MidiSystemChoice.h"
#include "NoteName.h"
#include "PortMatch.h"
#include "PortName.h"
#include "PortRoute.h"
#include "RefreshPacer.h"
#include "SentNotes.h"
#include "StatusLine.h"
#include "StringsText.h"
#include "WindowPlace.h"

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
  const char* details;  // every message, one a line
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class StatusLineTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusLineTest, Composes) {
  wxString slots[8];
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
        StatusCase{{{7, "last"}}, "last", "last"}, StatusCase{{{2, ""}}, "", ""}));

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
    wxString slots[14];
    for (const auto& [slot, text] : c.set) slots[slot] = text;
    EXPECT_EQ(ComposeStatus(slots, 14, c.first), c.line) << c.line;
    EXPECT_EQ(StatusDetails(slots, 14, c.first), c.details) << c.line;
  }
}

// What the status line says of notes lost on the way in and messages lost
// on the way out: one and many.
TEST(StatusLine, SaysHowManyNotesAndMessagesWereLost) {
  struct Row {
    wxString (*text)(long);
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

struct MatchCase {
  std::vector<const char*> listed;
  const char* stored;
  int match;
  PortNaming naming = PortNaming::Linux;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << '"' << c.stored << '"'; }

class PortMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PortMatchTest, FindsTheStoredPort) {
  std::vector<wxString> names;
  for (const char* name : GetParam().listed) names.push_back(wxString::FromUTF8(name));
  EXPECT_EQ(MatchPort(names, wxString::FromUTF8(GetParam().stored), GetParam().naming),
            GetParam().match);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PortMatchTest,
    ::testing::Values(
        // JACK names: exact, then ignoring case; an exact name wins over an
        // earlier one that differs only in case.
        MatchCase{{"Guitar A:guitar", "Guitar B:guitar"}, "Guitar B:guitar", 1},
        MatchCase{{"Guitar A:guitar", "Guitar B:guitar"}, "GUITAR b:GUITAR", 1},
        MatchCase{{"testreceiver:in", "TestReceiver:in"}, "TestReceiver:in", 1},
        MatchCase{{"testreceiver:in", "TestReceiver:in"}, "TESTRECEIVER:IN", 0},
        MatchCase{{"Guitar A:guitar"}, "Unplugged:guitar", -1},
        MatchCase{{"Guitar A:guitar"}, "", -1}, MatchCase{{}, "Guitar A:guitar", -1},
        // ALSA names: the device came back under other client numbers.
        MatchCase{{"Midi Through:Midi Through Port-0 14:0", "USB Guitar:USB Guitar MIDI 1 28:0"},
                  "USB Guitar:USB Guitar MIDI 1 24:0",
                  1},
        MatchCase{{"USB Guitar:USB Guitar MIDI 1 28:0"}, "usb guitar:USB GUITAR MIDI 1 24:0", 0},
        // Two devices of the same name: the one with the stored numbers,
        // else the first.
        MatchCase{{"USB Guitar:USB Guitar MIDI 1 28:0", "USB Guitar:USB Guitar MIDI 1 24:0"},
                  "USB Guitar:USB Guitar MIDI 1 24:0",
                  1},
        MatchCase{{"USB Guitar:USB Guitar MIDI 1 28:0", "USB Guitar:USB Guitar MIDI 1 32:0"},
                  "USB Guitar:USB Guitar MIDI 1 24:0",
                  0},
        // Another port of the same device is not the stored one, and a
        // name without numbers is never matched by dropping them.
        MatchCase{{"USB Guitar:USB Guitar MIDI 2 28:1"}, "USB Guitar:USB Guitar MIDI 1 24:0", -1},
        MatchCase{{"USB Guitar:USB Guitar MIDI 1 28:0"}, "USB Guitar:USB Guitar MIDI 1", -1},
        // Numbers inside a name are not ALSA's: a bridge may name its ports
        // so, and another such port is another device.
        MatchCase{{"Bridge:Dev 28:0 (capture)"}, "Bridge:Dev 24:0 (capture)", -1},
        MatchCase{
            {"Midi-Bridge:Dev 28:0 (capture) 40:1"}, "Midi-Bridge:Dev 24:0 (capture) 40:0", -1},
        MatchCase{
            {"Midi-Bridge:Dev 24:0 (capture) 40:1"}, "Midi-Bridge:Dev 24:0 (capture) 41:0", 0},
        // Names shown escaped match as they are shown.
        MatchCase{{"Odd\\xffGuitar:guitar"}, "Odd\\xffGuitar:guitar", 0},
        MatchCase{{"Odd\\xfeGuitar:guitar"}, "Odd\\xffGuitar:guitar", -1},
        // Windows: a second device of one name is numbered in front, in
        // the order the devices came in. The stored name exactly first,
        // then ignoring case, and only then ignoring the copy number.
        MatchCase{{"USB Guitar", "2- USB Guitar"}, "2- USB Guitar", 1, PortNaming::Windows},
        MatchCase{{"2- USB Guitar", "USB Guitar"}, "USB Guitar", 1, PortNaming::Windows},
        MatchCase{{"2- USB Guitar", "usb guitar"}, "USB Guitar", 1, PortNaming::Windows},
        MatchCase{{"usb guitar", "USB Guitar"}, "USB Guitar", 1, PortNaming::Windows},
        MatchCase{{"2- USB Guitar"}, "USB Guitar", 0, PortNaming::Windows},
        MatchCase{{"Game Adapter", "USB Guitar", "2- USB Guitar"},
                  "3- usb guitar",
                  1,
                  PortNaming::Windows},
        MatchCase{{"USB Guitar"}, "", -1, PortNaming::Windows},
        // A number at the end is part of the name: another loopback port.
        MatchCase{{"loopMIDI Port 1"}, "loopMIDI Port 2", -1, PortNaming::Windows},
        MatchCase{{"loopMIDI Port"}, "2loopMIDI Port", -1, PortNaming::Windows},
        // Each system's numbers only: ALSA's mean nothing on Windows, and
        // on Linux a name beginning "2- " is that port's own.
        MatchCase{{"USB Guitar:USB Guitar MIDI 1 28:0"},
                  "USB Guitar:USB Guitar MIDI 1 24:0",
                  -1,
                  PortNaming::Windows},
        MatchCase{{"2- USB Guitar:in"}, "USB Guitar:in", -1, PortNaming::Linux},
        MatchCase{{"USB Guitar:in"}, "2- USB Guitar:in", -1, PortNaming::Linux}));

// Only a name that ends in them has ALSA's client and port numbers.
TEST(PortMatch, AlsaNumbersEndTheName) {
  const struct {
    const char* name;
    bool numbers;
  } rows[] = {
      {"USB Guitar:USB Guitar MIDI 1 24:0", true},
      {"Midi Through:Midi Through Port-0 14:0", true},
      {"Bridge:Dev 24:0 (capture)", false},
      {"Bridge:Dev 24:0 (capture) 131:2", true},
      {"Dev 24:0x", false},
      {"Dev 24:0 ", false},
      {"Dev24:0", false},
      {"Dev 24:", false},
      {"Dev :0", false},
      {"Guitar A:guitar", false},
      {"", false},
  };
  for (const auto& row : rows) EXPECT_EQ(HasAlsaNumbers(row.name), row.numbers) << row.name;
}

// A port name is shown as the text it is when it is UTF-8; otherwise each
// byte that is not is shown escaped, and the shown name stands for the
// bytes again.
TEST(PortName, ShowsBytesThatAreNotUtf8EscapedAndReadsThemBack) {
  const struct {
    std::string bytes;
    const char* shown;  // UTF-8
    bool utf8;
  } rows[] = {
      {"Guitar:guitar", "Guitar:guitar", true},
      {"", "", true},
      {"Gitarre \xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8:in",
       "Gitarre \xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8:in", true},
      // A UTF-8 name keeps its backslashes, whatever follows them.
      {"Bridge\\x41:in\\", "Bridge\\x41:in\\", true},
      {"Odd\xffGuitar:guitar", "Odd\\xffGuitar:guitar", false},
      {"\x80", "\\x80", false},
      {"Latin-1 gu\xe9tar:out", "Latin-1 gu\\xe9tar:out", false},
      // Beside a byte that is not UTF-8, a backslash is escaped too.
      {"a\\b\xff", "a\\\\b\\xff", false},
      {"\\xff\xfe", "\\\\xff\\xfe", false},
      // Whole characters stay among the escapes.
      {"\xc3\xa9\xc3", "\xc3\xa9\\xc3", false},
      // Cut, overlong, surrogate and too large forms: every byte escaped.
      {"\xe2\x82", "\\xe2\\x82", false},
      {"\xc0\xaf", "\\xc0\\xaf", false},
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf", false},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80", false},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", false},
      {"\xf8\x88\x80\x80\x80", "\\xf8\\x88\\x80\\x80\\x80", false},
      // The largest forms there are.
      {"\xf4\x8f\xbf\xbf\xed\x9f\xbf", "\xf4\x8f\xbf\xbf\xed\x9f\xbf", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shown);
    EXPECT_EQ(IsUtf8(row.bytes), row.utf8);
    const wxString shown = ShownPortName(row.bytes);
    EXPECT_EQ(shown.utf8_string(), row.shown);
    EXPECT_FALSE(shown.empty() && !row.bytes.empty()) << "the toolkit took the text";
    EXPECT_EQ(PortNameBytes(shown), row.bytes);
    // Every UTF-8 name is the toolkit's text too.
    if (row.utf8) {
      EXPECT_EQ(wxString::FromUTF8(row.bytes), shown);
    }
  }
  // Every byte, alone and between letters, reads back.
  for (int byte = 1; byte < 256; ++byte) {
    const std::string bytes = "a" + std::string(1, static_cast<char>(byte)) + "b";
    EXPECT_EQ(PortNameBytes(ShownPortName(bytes)), bytes) << byte;
  }
  // A shown name that is no escaped form stands for itself.
  for (const char* text : {"a\\x4", "a\\q\\xff", "a\\xGG", "\\x41", "a\\"}) {
    EXPECT_EQ(PortNameBytes(wxString::FromUTF8(text)), text) << text;
  }
}

// Which port a direction opens, and what the status line says when none.
struct RouteCase {
  const char* what;
  std::vector<wxString> names;
  RouteChoice route;
  int open;            // the entry PortToOpen gives
  const char* status;  // IdleRouteStatus, when nothing is open
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.what; }

class RouteChoiceTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteChoiceTest, Decides) {
  EXPECT_EQ(PortToOpen(GetParam().names, GetParam().route), GetParam().open);
  EXPECT_EQ(IdleRouteStatus(GetParam().names, GetParam().route), GetParam().status);
}

RouteChoice Route(bool input, const char* wanted, const char* lost = "", bool startup = true,
                  int openAt = -1, bool noneChosen = false, PortNaming naming = PortNaming::Linux) {
  RouteChoice route;
  route.naming = naming;
  route.input = input;
  route.wanted = wanted;
  route.lost = lost;
  route.startup = startup;
  route.openAt = openAt;
  route.noneChosen = noneChosen;
  return route;
}

const std::vector<wxString> kTwo{"Keyboard:out", "Synth:in"};

INSTANTIATE_TEST_SUITE_P(
    Routes, RouteChoiceTest,
    ::testing::Values(
        // A first start: the input reads the first port, the output opens none.
        RouteCase{"first start, input", kTwo, Route(true, ""), 0,
                  "No input port chosen; nothing is read"},
        RouteCase{"first start, output", kTwo, Route(false, ""), -1,
                  "No output port chosen; nothing is sent"},
        RouteCase{"later, nothing chosen, output", kTwo, Route(false, "", "", false), -1,
                  "No output port chosen; nothing is sent"},
        // No port of a kind at all: what is missing and what to do, on
        // Windows also a loopback driver for a game on the same PC.
        RouteCase{"no ports yet, input",
                  {},
                  Route(true, ""),
                  -1,
                  "No MIDI input port at all: connect the guitar"},
        RouteCase{"no ports yet, output",
                  {},
                  Route(false, ""),
                  -1,
                  "No MIDI output port at all: connect the receiver, or start the game that "
                  "takes the notes"},
        RouteCase{"no devices yet, input",
                  {},
                  Route(true, "", "", true, -1, false, PortNaming::Windows),
                  -1,
                  "No MIDI input device at all: connect the guitar; for a game on this PC, "
                  "install a loopback MIDI driver too (see the README)"},
        RouteCase{"no devices yet, output",
                  {},
                  Route(false, "", "", true, -1, false, PortNaming::Windows),
                  -1,
                  "No MIDI output device at all: for a game on this PC, install a loopback MIDI "
                  "driver (see the README)"},
        RouteCase{"no ports, the chosen one away",
                  {},
                  Route(false, "Game:in", "", false),
                  -1,
                  "Output port 'Game:in' is gone; waiting for it"},
        // The remembered port, found.
        RouteCase{"remembered output", kTwo, Route(false, "SYNTH:in"), 1,
                  "Output port 'SYNTH:in' is gone; waiting for it"},
        // The remembered port, missing: the output waits for it, the input
        // reads the first port meanwhile at start-up only.
        RouteCase{"missing output", kTwo, Route(false, "Game:in"), -1,
                  "Output port 'Game:in' is gone; waiting for it"},
        RouteCase{"missing input at start-up", kTwo, Route(true, "Guitar:out"), 0,
                  "Input port 'Guitar:out' is gone; waiting for it"},
        RouteCase{"missing input later", kTwo, Route(true, "Guitar:out", "", false), -1,
                  "Input port 'Guitar:out' is gone; waiting for it"},
        // What is open stays open; a port that went away is taken back.
        RouteCase{"open stays", kTwo, Route(false, "Game:in", "", false, 1), 1,
                  "Output port 'Game:in' is gone; waiting for it"},
        RouteCase{"lost comes back", kTwo, Route(false, "", "Synth:in", false), 1,
                  "Output port 'Synth:in' is gone; waiting for it"},
        // "(none)" chosen: nothing opens in either direction.
        RouteCase{"none chosen, input", kTwo, Route(true, "", "", true, -1, true), -1,
                  "No input port chosen; nothing is read"},
        RouteCase{"none chosen, output", kTwo, Route(false, "", "", true, -1, true), -1,
                  "No output port chosen; nothing is sent"},
        RouteCase{"none chosen, no ports",
                  {},
                  Route(false, "", "", true, -1, true),
                  -1,
                  "No output port chosen; nothing is sent"},
        // Windows' devices, found past their copy numbers; the status line
        // says what it says on Linux.
        RouteCase{"Windows, the second of one name",
                  {"Game Adapter", "2- Game Adapter"},
                  Route(false, "2- Game Adapter", "", true, -1, false, PortNaming::Windows),
                  1,
                  "Output port '2- Game Adapter' is gone; waiting for it"},
        RouteCase{"Windows, renumbered",
                  {"Keyboard", "2- Game Adapter"},
                  Route(false, "Game Adapter", "", true, -1, false, PortNaming::Windows),
                  1,
                  "Output port 'Game Adapter' is gone; waiting for it"},
        RouteCase{"Windows, lost comes back renumbered",
                  {"Keyboard", "2- Game Adapter"},
                  Route(false, "", "Game Adapter", false, -1, false, PortNaming::Windows),
                  1,
                  "Output port 'Game Adapter' is gone; waiting for it"},
        RouteCase{"Windows, missing output",
                  {"Keyboard", "Microsoft GS Wavetable Synth"},
                  Route(false, "Game Adapter", "", true, -1, false, PortNaming::Windows),
                  -1,
                  "Output port 'Game Adapter' is gone; waiting for it"}));

// What the command line asks for, and the words of a mistake.
struct CommandCase {
  std::vector<std::string> arguments;
  CommandLine::Action action;
  const char* error;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
  for (const std::string& argument : c.arguments) *os << '\'' << argument << "' ";
}

class CommandLineTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineTest, Reads) {
  const CommandLine line = ParseCommandLine(GetParam().arguments);
  EXPECT_EQ(line.action, GetParam().action);
  EXPECT_EQ(line.error, GetParam().error);
}

using Action = CommandLine::Action;

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(
        CommandCase{{}, Action::Run, ""}, CommandCase{{"--"}, Action::Run, ""},
        CommandCase{{"--help"}, Action::Help, ""}, CommandCase{{"-h"}, Action::Help, ""},
        CommandCase{{"--he"}, Action::Help, ""}, CommandCase{{"--version"}, Action::Version, ""},
        CommandCase{{"--v"}, Action::Version, ""},
        // The first that ends the program decides.
        CommandCase{{"--version", "--help"}, Action::Version, ""},
        CommandCase{{"-h", "--bogus"}, Action::Help, ""}, CommandCase{{"-hx"}, Action::Help, ""},
        // Mistakes, in the words GNU programs use.
        CommandCase{{"--bogus"}, Action::Error, "unrecognized option '--bogus'"},
        CommandCase{{"--help", "x"}, Action::Help, ""},
        CommandCase{{"x", "--help"}, Action::Error, "extra operand 'x'"},
        CommandCase{{"-x"}, Action::Error, "invalid option -- 'x'"},
        CommandCase{{"some-file"}, Action::Error, "extra operand 'some-file'"},
        CommandCase{{"--", "--help"}, Action::Error, "extra operand '--help'"},
        CommandCase{{"-"}, Action::Error, "extra operand '-'"},
        CommandCase{{"--version=2"}, Action::Error, "option '--version' doesn't allow an argument"},
        CommandCase{{"--help=x"}, Action::Error, "option '--help' doesn't allow an argument"},
        CommandCase{{"--vers=1"}, Action::Error, "option '--version' doesn't allow an argument"}));

TEST(CommandLineErrorText, NamesTheProgramAndPointsToTheHelp) {
  EXPECT_EQ(CommandLineErrorText("extra operand 'x'"),
            "fretlane: extra operand 'x'\nTry 'fretlane --help' for more information.\n");
}

// How wide the two port lists may be: what they need while the row has
// room, the room shared when it has not.
TEST(ListFit, TheListsShareTheRoomTheScreenLeaves) {
  const struct {
    const char* what;
    std::vector<int> wanted, current;
    int room;
    std::vector<int> widths;
  } rows[] = {
      {"room for both", {300, 200}, {0, 0}, 1000, {300, 200}},
      {"exactly the room", {600, 400}, {0, 0}, 1000, {600, 400}},
      {"a shorter list keeps its width", {150, 200}, {300, 200}, 1000, {300, 200}},
      {"one long name, one short", {2000, 200}, {0, 0}, 1000, {800, 200}},
      {"two long names share alike", {2000, 3000}, {0, 0}, 1000, {500, 500}},
      {"an odd pixel to the larger", {2000, 3000}, {0, 0}, 1001, {500, 501}},
      {"the short list beyond half", {2000, 600}, {0, 0}, 1000, {500, 500}},
      {"a width held shrinks for the room", {200, 2000}, {900, 0}, 1000, {500, 500}},
      {"a list wider than the room narrows", {2000, 100}, {1500, 100}, 1000, {900, 100}},
      {"no room: the least width", {2000, 3000}, {0, 0}, 100, {120, 120}},
      {"no room, a short name keeps its own", {2000, 80}, {0, 0}, -50, {120, 80}},
      {"one list", {5000}, {0}, 1000, {1000}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(FitListWidths(row.wanted, row.current, row.room, 120), row.widths) << row.what;
  }
}

// A list's tooltip names its port whole only when the list shows it cut.
TEST(ListFit, TheTooltipNamesAPortShownCut) {
  EXPECT_EQ(PortListTip("What it is for", "Long:name", true), "Long:name\n\nWhat it is for");
  EXPECT_EQ(PortListTip("What it is for", "Long:name", false), "What it is for");
  EXPECT_EQ(PortListTip("What it is for", "", true), "What it is for");
}

// The window's remembered place: read back as written, and put on a screen
// there is now.
// News of the ports, in a burst or without end: one look, then one per gap
// at most, and none left owed.
TEST(RefreshPacer, LooksOncePerGapHoweverMuchNewsComes) {
  using Step = RefreshPacer::Step;
  constexpr double gap = RefreshPacer::kMinGap;
  RefreshPacer pacer;
  EXPECT_EQ(pacer.News(10.0).kind, Step::LookNow) << "the first news is looked at at once";
  pacer.Looked(10.0);
  const Step later = pacer.News(10.0 + gap / 4);
  EXPECT_EQ(later.kind, Step::LookLater);
  EXPECT_DOUBLE_EQ(later.at, 10.0 + gap);
  for (int i = 0; i < 1000; ++i)
    EXPECT_EQ(pacer.News(10.0 + gap / 2).kind, Step::Nothing) << "a look is due already";
  pacer.Looked(10.0 + gap);
  EXPECT_EQ(pacer.News(10.0 + 2.5 * gap).kind, Step::LookNow) << "news after a quiet gap";
  pacer.Looked(11.0);
  EXPECT_EQ(pacer.News(11.0 + 1.01 * gap).kind, Step::LookNow) << "a gap later";
}

// The window's ticks: what waits for the next one waits no longer than a
// tick, and all of it lands on the same one.
TEST(FrameTick, EverythingWaitsForTheSameNextTick) {
  constexpr double tick = 1.0 / kFramesPerSecond;
  const double base = 1000 * tick;  // a tick
  const struct {
    const char* what;
    double now, at;
    int ms;
  } cases[] = {
      {"just after a tick", base + 0.001, 0, 33},
      {"just before a tick", base + tick - 0.0015, 0, 2},
      {"on a tick: the next one", base, 0, 34},
      {"a light out in 150 ms: the tick after", base + 0.001, base + 0.151, 166},
      {"not before a given time", base + 0.001, base + tick / 2, 33},
      {"a time gone: the next tick", base + 0.001, base - 1, 33},
  };
  for (const auto& c : cases) {
    const int ms = c.at == 0 ? MsToNextTick(c.now) : MsToTickAfter(c.now, c.at);
    EXPECT_NEAR(ms, c.ms, 1) << c.what;
    EXPECT_GE(ms, 1) << c.what;
    // Where it lands: on a tick, to the millisecond.
    const double lands = c.now + ms / 1000.0;
    EXPECT_LT(std::fmod(lands + tick / 2, tick) - tick / 2, 0.001) << c.what;
  }
}

// A port that is listed but did not connect: tried again soon, then half
// as often each time, never more than the longest gap apart, and nothing
// due once a try worked.
TEST(ConnectRetry, TriesAgainSoonThenLessOftenUpToABoundAndNotOnceSettled) {
  ConnectRetry retry;
  EXPECT_FALSE(retry.Due()) << "nothing failed yet";
  const double gaps[] = {0.1, 0.2, 0.4, 0.8, 1.6, 2.0, 2.0, 2.0};
  double now = 50.0;
  for (const double gap : gaps) {
    retry.Failed(now);
    ASSERT_TRUE(retry.Due());
    EXPECT_NEAR(retry.At() - now, gap, 1e-9) << "after a failure at " << now;
    now = retry.At();
  }
  for (int i = 0; i < 1000; ++i) retry.Failed(now + i);
  EXPECT_LE(retry.At() - (now + 999), ConnectRetry::kLongestGap) << "bounded however long";
  retry.Settled();
  EXPECT_FALSE(retry.Due()) << "connected: nothing wakes";
  retry.Failed(100.0);
  EXPECT_NEAR(retry.At(), 100.0 + ConnectRetry::kFirstGap, 1e-9)
      << "soon again after a new failure";
}

TEST(WindowPlace, ReadsBackWhatItWritesAndNothingElse) {
  const wxRect rect(-20, 35, 640, 480);
  for (const bool maximized : {false, true}) {
    const WindowPlace place{rect, maximized};
    EXPECT_EQ(ParseWindowPlace(FormatWindowPlace(place)), std::optional<WindowPlace>(place))
        << FormatWindowPlace(place);
  }
  EXPECT_EQ(FormatWindowPlace(WindowPlace{rect, false}), "-20 35 640 480");
  EXPECT_EQ(FormatWindowPlace(WindowPlace{rect, true}), "-20 35 640 480 maximized");
  for (const char* text :
       {"", "1 2 3", "1 2 3 4 5", "1 2 0 4", "1 2 3 -4", "a b c d", "1 2 3 4x", "maximized",
        " maximized", "1 2 3 maximized", "1 2 3 4maximized", "1 2 3 4 maximised",
        "1 2 3 4 maximized maximized", "1 2 0 4 maximized"}) {
    EXPECT_EQ(ParseWindowPlace(text), std::nullopt) << '"' << text << '"';
  }
}

// What the window remembers as it closes: where it is, or, while it fills
// the screen, where it was before.
TEST(WindowPlace, RemembersThePlaceBeforeTheWindowFilledTheScreen) {
  const wxRect now(0, 0, 1920, 1050);
  const wxRect before(100, 80, 700, 560);
  const struct {
    const char* what;
    bool maximized, fullScreen;
    WindowPlace remembered;
  } cases[] = {
      {"as it is", false, false, {now, false}},
      {"maximised", true, false, {before, true}},
      {"full screen", false, true, {before, false}},
      {"maximised, then full screen", true, true, {before, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceToRemember(now, before, c.maximized, c.fullScreen), c.remembered) << c.what;
  }
}

struct PlaceCase {
  const char* what;
  wxRect stored;
  std::vector<wxRect> screens;
  wxRect placed;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.what; }

class PlaceOnScreensTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceOnScreensTest, Places) {
  EXPECT_EQ(PlaceOnScreens(GetParam().stored, GetParam().screens, wxSize(400, 300)),
            GetParam().placed);
}

const wxRect kLeft(0, 0, 1920, 1050);
const wxRect kRight(1920, 0, 1280, 1024);

INSTANTIATE_TEST_SUITE_P(
    Places, PlaceOnScreensTest,
    ::testing::Values(
        PlaceCase{"inside", wxRect(100, 80, 500, 400), {kLeft}, wxRect(100, 80, 500, 400)},
        PlaceCase{"too small", wxRect(100, 80, 50, 40), {kLeft}, wxRect(100, 80, 400, 300)},
        PlaceCase{
            "over the edge", wxRect(1800, 900, 500, 400), {kLeft}, wxRect(1420, 650, 500, 400)},
        PlaceCase{"above and left", wxRect(-300, -50, 500, 400), {kLeft}, wxRect(0, 0, 500, 400)},
        PlaceCase{"larger than the screen",
                  wxRect(10, 10, 3000, 2000),
                  {kLeft},
                  wxRect(0, 0, 1920, 1050)},
        PlaceCase{"on the second screen",
                  wxRect(2000, 100, 500, 400),
                  {kLeft, kRight},
                  wxRect(2000, 100, 500, 400)},
        PlaceCase{"mostly on the second screen",
                  wxRect(1800, 100, 500, 400),
                  {kLeft, kRight},
                  wxRect(1920, 100, 500, 400)},
        PlaceCase{"the second screen unplugged",
                  wxRect(2000, 100, 500, 400),
                  {kLeft},
                  wxRect(1420, 100, 500, 400)},
        PlaceCase{"on no screen: the primary",
                  wxRect(9000, 9000, 500, 400),
                  {kRight, kLeft},
                  wxRect(2700, 624, 500, 400)},
        PlaceCase{"no screens known", wxRect(5, 6, 50, 40), {}, wxRect(5, 6, 400, 300)}));

TEST(AboutInfo, TellsTheVersionTheLicenceAndWhereTheSettingsAre) {
  const wxAboutDialogInfo info = AboutInfo("/home/player/.config/Fretlane.conf");
  EXPECT_EQ(info.GetName(), "Fretlane");
  EXPECT_EQ(info.GetVersion(), FRETLANE_VERSION);
  EXPECT_TRUE(info.GetDescription().Contains("/home/player/.config/Fretlane.conf"));
  EXPECT_TRUE(info.GetDescription().Contains("MIT License"));
  EXPECT_TRUE(info.GetLicence().StartsWith("MIT License"));
  EXPECT_TRUE(info.GetLicence().Contains("Permission is hereby granted"));
}

// The "MidiSystem" setting: its values, the start-up choice with the
// environment's one-off value, and the status line's word when it is absent.
struct SystemCase {
  const char* stored;
  const char* environment;  // nullptr: not set
  MidiSystemKind start;
  bool warned;
};

void PrintTo(const SystemCase& c, std::ostream* os) {
  *os << "stored \"" << c.stored << "\", environment " << (c.environment ? c.environment : "unset");
}

class StartupSystemTest : public ::testing::TestWithParam<SystemCase> {};

TEST_P(StartupSystemTest, Decides) {
  wxString warning;
  EXPECT_EQ(StartupMidiSystem(GetParam().stored, GetParam().environment, &warning),
            GetParam().start);
  EXPECT_EQ(!warning.empty(), GetParam().warned) << warning;
}

INSTANTIATE_TEST_SUITE_P(Systems, StartupSystemTest,
                         ::testing::Values(SystemCase{"", nullptr, MidiSystemKind::Auto, false},
                                           SystemCase{"alsa", nullptr, MidiSystemKind::Alsa, false},
                                           SystemCase{"jack", nullptr, MidiSystemKind::Jack, false},
                                           SystemCase{" JACK ", nullptr, MidiSystemKind::Jack,
                                                      false},
                                           SystemCase{"auto", nullptr, MidiSystemKind::Auto, false},
                                           SystemCase{"oss", nullptr, MidiSystemKind::Auto, false},
                                           SystemCase{"alsa", "", MidiSystemKind::Alsa, false},
                                           SystemCase{"alsa", "jack", MidiSystemKind::Jack, false},
                                           SystemCase{"jack", "Auto", MidiSystemKind::Auto, false},
                                           SystemCase{"jack", "pulse", MidiSystemKind::Jack, true},
                                           SystemCase{"", "pulse", MidiSystemKind::Auto, true}));

TEST(MidiSystemSetting, EachValueReadsBackAndTheAbsentSystemIsNamed) {
  const struct {
    MidiSystemKind kind;
    const char* value;
    const char* label;
    const char* absent;
    const char* held;  // where our client is on it and it holds the open
  } rows[] = {
      {MidiSystemKind::Auto, "auto", "Auto", "No ALSA sequencer and no JACK server found",
       "JACK server does not answer"},
      {MidiSystemKind::Alsa, "alsa", "ALSA", "ALSA sequencer not found",
       "ALSA sequencer does not answer"},
      {MidiSystemKind::Jack, "jack", "JACK", "JACK server not running",
       "JACK server does not answer"},
  };
  for (const auto& row : rows) {
    EXPECT_STREQ(MidiSystemValue(row.kind), row.value);
    MidiSystemKind back = MidiSystemKind::Auto;
    EXPECT_TRUE(ParseMidiSystem(row.value, &back));
    EXPECT_EQ(back, row.kind);
    EXPECT_STREQ(kMidiSystemLabels[static_cast<int>(row.kind)], row.label);
    EXPECT_EQ(AbsentSystemText(row.kind), row.absent);
    EXPECT_EQ(HeldSystemText(row.kind), row.held);
  }
  MidiSystemKind untouched = MidiSystemKind::Jack;
  EXPECT_FALSE(ParseMidiSystem("", &untouched));
  EXPECT_EQ(untouched, MidiSystemKind::Jack);
}

// The ports remembered per system, and what earlier versions stored under
// one key for whichever system ran.
struct RememberedCase {
  const char* what;
  MidiSystemKind system;
  Direction direction;
  const char* key;
  const char* own;         // nullptr: no such key
  const char* old;         // nullptr: no such key
  const char* remembered;  // nullptr: nothing remembered
};

void PrintTo(const RememberedCase& c, std::ostream* os) { *os << c.what; }

class RememberedPortTest : public ::testing::TestWithParam<RememberedCase> {};

TEST_P(RememberedPortTest, Decides) {
  const RememberedCase& c = GetParam();
  EXPECT_EQ(PortKey(c.system, c.direction), c.key);
  wxString name = "untouched";
  const bool found = RememberedPort(c.system, c.own != nullptr, c.own ? c.own : "",
                                    c.old != nullptr, c.old ? c.old : "", &name);
  EXPECT_EQ(found, c.remembered != nullptr);
  EXPECT_EQ(name, c.remembered ? c.remembered : "untouched");
}

const char kSeqGuitar[] = "USB Guitar:USB Guitar MIDI 1 24:0";
const char kJackGame[] = "Game:midi_in";

INSTANTIATE_TEST_SUITE_P(
    Remembered, RememberedPortTest,
    ::testing::Values(
        RememberedCase{"the system's own", MidiSystemKind::Jack, Direction::Output,
                       "JackOutputPort", kJackGame, kSeqGuitar, kJackGame},
        RememberedCase{"its own (none) wins", MidiSystemKind::Alsa, Direction::Input,
                       "AlsaInputPort", "", kSeqGuitar, ""},
        RememberedCase{"an earlier sequencer name", MidiSystemKind::Alsa, Direction::Input,
                       "AlsaInputPort", nullptr, kSeqGuitar, kSeqGuitar},
        RememberedCase{"an earlier JACK name", MidiSystemKind::Jack, Direction::Output,
                       "JackOutputPort", nullptr, kJackGame, kJackGame},
        RememberedCase{"a sequencer name is no JACK port", MidiSystemKind::Jack, Direction::Input,
                       "JackInputPort", nullptr, kSeqGuitar, nullptr},
        RememberedCase{"a JACK name is no sequencer port", MidiSystemKind::Alsa, Direction::Output,
                       "AlsaOutputPort", nullptr, kJackGame, nullptr},
        RememberedCase{"an earlier (none) holds for both", MidiSystemKind::Jack, Direction::Output,
                       "JackOutputPort", nullptr, "", ""},
        RememberedCase{"nothing stored", MidiSystemKind::Alsa, Direction::Output, "AlsaOutputPort",
                       nullptr, nullptr, nullptr},
        RememberedCase{"the earlier keys", MidiSystemKind::Auto, Direction::Input, "InputPort",
                       nullptr, kJackGame, kJackGame}));
// A stored number as the slider shows it and the engine gets it.
TEST(SliderValue, ClampsToTheSlidersRange) {
  const struct {
    long stored;
    int max;
    int value;
  } cases[] = {{0, kMaxMinLength, 0},
               {50, kMaxMinLength, 50},
               {200, kMaxMinLength, 200},
               {201, kMaxMinLength, 200},
               {-1, kMaxMinLength, 0},
               {LONG_MAX, kMaxMinLength, 200},
               {LONG_MIN, kMaxMinLength, 0},
               {127, kMaxMinVelocity, 127},
               {128, kMaxMinVelocity, 127},
               {40, kMaxMinVelocity, 40},
               {LONG_MAX / 2, kMaxMinVelocity, 127}};
  for (const auto& c : cases) EXPECT_EQ(SliderValue(c.stored, c.max), c.value) << c.stored;
}

// One look at a direction's port list: what is closed, what is opened, and
// what the list and the status line show when nothing is opened.
struct LookCase {
  const char* what;
  PortRoute route;
  std::vector<wxString> names;
  const char* open;  // the open port's name, "" for none
  bool startup;
  bool openGone;
  int target;          // the entry to open, -1 for none
  int selection;       // what Show selects with nothing opened (-1: blank)
  const char* status;  // what Show says then
  const char* lost;    // the route's lost port afterwards
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.what; }

class RouteLookTest : public ::testing::TestWithParam<LookCase> {};

TEST_P(RouteLookTest, Decides) {
  const LookCase& c = GetParam();
  PortRoute route = c.route;
  const PortRoute::Look look = route.Refresh(c.names, c.open, c.startup);
  EXPECT_EQ(look.openGone, c.openGone);
  EXPECT_EQ(look.target, c.target);
  EXPECT_EQ(route.lost, c.lost);
  if (look.target < 0) {
    const PortRoute::View view = route.Show(c.names, look.openAt);
    EXPECT_EQ(view.selection, c.selection);
    EXPECT_EQ(view.status, c.status);
  }
}

const std::vector<wxString> kKeyboard{"Keyboard:out"};

PortRoute Routed(bool input, const char* wanted, const char* lost = "", bool noneChosen = false) {
  PortRoute route(input);
  route.wanted = wanted;
  route.lost = lost;
  route.noneChosen = noneChosen;
  return route;
}

INSTANTIATE_TEST_SUITE_P(
    Looks, RouteLookTest,
    ::testing::Values(
        LookCase{"first start opens the first input", Routed(true, ""), kTwo, "", true, false, 0, 0,
                 "", ""},
        LookCase{"first start opens no output", Routed(false, ""), kTwo, "", true, false, -1, 0,
                 "No output port chosen; nothing is sent", ""},
        LookCase{"the open port stays and shows", Routed(false, "Synth:in"), kTwo, "Synth:in",
                 false, false, -1, 2, "", ""},
        LookCase{"the open port went away: closed, waited for", Routed(false, "Synth:in"),
                 kKeyboard, "Synth:in", false, true, -1, -1,
                 "Output port 'Synth:in' is gone; waiting for it", "Synth:in"},
        LookCase{"an input opened unchosen went away: nothing in its place", Routed(true, ""),
                 kKeyboard, "Synth:in", false, true, -1, -1,
                 "Input port 'Synth:in' is gone; waiting for it", "Synth:in"},
        LookCase{"the remembered port came back", Routed(false, "Synth:in", "Synth:in"), kTwo, "",
                 false, false, 1, -1, "", "Synth:in"},
        LookCase{"the remembered port wins over the open one", Routed(false, "Synth:in"), kTwo,
                 "Keyboard:out", false, false, 1, -1, "", ""},
        LookCase{"none chosen: the open port is left, nothing opens", Routed(false, "", "", true),
                 kTwo, "", false, false, -1, 0, "No output port chosen; nothing is sent", ""},
        LookCase{"no ports at all",
                 Routed(true, ""),
                 {},
                 "",
                 false,
                 false,
                 -1,
                 0,
                 "No MIDI input port at all: connect the guitar",
                 ""}));

// A port opened or refused: what is remembered and what the slot says.
TEST(RouteOpened, RemembersOnlyThePlayersChoiceWhateverTheSystemDoes) {
  const struct {
    const char* what;
    PortRoute route;
    bool chosen;
    bool opened;
    bool remember;
    const char* wanted;  // afterwards
    bool noneChosen;     // afterwards
    const char* lost;    // afterwards
    const char* status;
  } cases[] = {
      {"chosen and opened", Routed(false, "Old:in", "Old:in"), true, true, true, "Synth:in", false,
       "", ""},
      {"chosen after (none)", Routed(false, "", "", true), true, true, true, "Synth:in", false, "",
       ""},
      {"chosen, refused: still the choice, and stored", Routed(false, "Old:in"), true, false, true,
       "Synth:in", false, "", "Error: Unable to open output port."},
      {"the first port, nothing chosen yet", Routed(true, ""), false, true, true, "Synth:in", false,
       "", ""},
      {"standing in for the remembered port", Routed(true, "Guitar:out"), false, true, false,
       "Guitar:out", false, "", ""},
      {"the lost port back", Routed(false, "Synth:in", "Synth:in"), false, true, false, "Synth:in",
       false, "", ""},
      {"refused unchosen input", Routed(true, ""), false, false, false, "", false, "",
       "Error: Unable to open input port"},
  };
  for (const auto& c : cases) {
    PortRoute route = c.route;
    EXPECT_EQ(route.Opened("Synth:in", c.chosen, c.opened), c.remember) << c.what;
    EXPECT_EQ(route.wanted, c.wanted) << c.what;
    EXPECT_EQ(route.noneChosen, c.noneChosen) << c.what;
    EXPECT_EQ(route.lost, c.lost) << c.what;
    EXPECT_EQ(route.OpenedStatus(c.opened), c.status) << c.what;
  }
  PortRoute none = Routed(false, "Synth:in", "Synth:in");
  none.ChooseNone();
  EXPECT_TRUE(none.noneChosen);
  EXPECT_EQ(none.wanted, "");
  EXPECT_EQ(none.lost, "");
}

TEST(StringsText, TheMonitorNamesEveryFate) {
  const struct {
    MonitorEntry entry;
    const char* words;
    const char* sentence;
  } cases[] = {
      {{0, NoteFate::None, 0, 0}, "", "No note yet."},
      {{1, NoteFate::Held, 69, 0}, "held", "a3: held back for the minimum length."},
      {{2, NoteFate::Sent, 69, 5}, "fret 5", "a3: sent, fret 5."},
      {{3, NoteFate::TooShort, 40, 0}, "too short", "e1: too short, dropped as a ghost note."},
      {{4, NoteFate::TooSoft, 52, 30}, "too soft 30", "e2: too soft (velocity 30), dropped."},
      {{5, NoteFate::BelowOpen, 40, 0}, "below open", "e1: below the open string, dropped."},
      {{6, NoteFate::AboveTop, 127, 0}, "above 24", "g8: above fret 24, dropped."},
      {{7, NoteFate::Learning, 38, 0},
       "learning",
       "d1: heard while learning the guitar, not sent."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FateWords(c.entry), c.words);
    EXPECT_EQ(FateSentence(c.entry), c.sentence);
  }
}

TEST(StringsText, NotesOnOtherChannelsAreToldWithAHintWhenTheyLookLikeAGuitar) {
  const std::uint32_t guitarHigh = 0x3Fu << 10;  // channels 11 to 16
  const struct {
    OffStringEntry entry;
    std::uint32_t seen;
    int first;
    const char* message;
  } cases[] = {
      {{0, 0, 0}, 0, 1, ""},
      {{7, 12, 60},
       guitarHigh,
       1,
       "Channel 12 is not a string; notes on channels 11\u201316: set the first channel to 11."},
      {{7, 10, 60}, 1u << 9 | 1u, 1, "Notes on channel 10, which is not a string."},
      {{7, 2, 60},
       0x3Fu,
       11,
       "Channel 2 is not a string; notes on channels 1\u20136: set the first channel to 1."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OffStringMessage(c.entry, c.seen, c.first), wxString::FromUTF8(c.message));
}

TEST(StringsText, AStringAnOctaveTooHighIsTold) {
  const struct {
    int string;
    MonitorEntry entry;
    int tuning;
    const char* text;
    const char* message;
  } cases[] = {
      {5,
       {1, NoteFate::BelowOpen, 40, 0},
       52,
       "E2",
       "String 6 (tuned E2): notes arrive an octave below it: tuning an octave too high."},
      {0,
       {1, NoteFate::BelowOpen, 64, 0},
       88,
       "e5",
       "String 1 (tuned e5): notes arrive two octaves below it: tuning two octaves too high."},
      {5, {1, NoteFate::BelowOpen, 39, 0}, 52, "E2", ""},
      {5, {1, NoteFate::Sent, 40, 0}, 52, "E2", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OctaveMessage(c.string, c.entry, c.tuning, c.text), c.message);
}

TEST(StringsText, EveryPresetIsRecognisedAndParses) {
  for (int p = 0; p < kTuningPresetCount; ++p) {
    int tuning[kStringCount];
    for (int s = 0; s < kStringCount; ++s) {
      const auto note = ParseNoteName(kTuningPresets[p].notes[s]);
      ASSERT_TRUE(note) << kTuningPresets[p].name;
      tuning[s] = *note;
    }
    EXPECT_EQ(MatchingPreset(tuning), p) << kTuningPresets[p].name;
  }
  const int standard[kStringCount] = {64, 59, 55, 50, 45, 40};
  EXPECT_STREQ(kTuningPresets[MatchingPreset(standard)].name, "Standard");
  const int dropD[kStringCount] = {64, 59, 55, 50, 45, 38};
  EXPECT_STREQ(kTuningPresets[MatchingPreset(dropD)].name, "Drop D");
  const int halfDown[kStringCount] = {63, 58, 54, 49, 44, 39};
  EXPECT_STREQ(kTuningPresets[MatchingPreset(halfDown)].name, "Half step down");
  const int octaveUp[kStringCount] = {64, 59, 55, 50, 45, 52};
  EXPECT_EQ(MatchingPreset(octaveUp), -1) << "low string typed as E2";
}

// ---- The sent notes grid's model, its layout and the chords' queue ---------

SentChord Chord(std::initializer_list<int> frets) {
  SentChord chord;
  chord.frets.fill(kNoFret);
  int s = 0;
  for (int fret : frets) chord.frets[s++] = fret;
  return chord;
}

// What the grid reads, column by column: the newest at the right, each
// report moving the others one to the left, an empty string for a string not
// played.
TEST(SentNotes, ShowsTheNewestChordsAtTheRight) {
  const struct {
    const char* what;
    std::vector<SentChord> added;
    int column;
    std::vector<std::string> shown;  // strings 0 to 5
  } cases[] = {
      {"nothing yet", {}, SentNotes::kNewest, {"", "", "", "", "", ""}},
      {"an open chord",
       {Chord({kNoFret, kNoFret, kNoFret, 2, 2, 0})},
       SentNotes::kNewest,
       {"", "", "", "2", "2", "0"}},
      {"the one before moves left",
       {Chord({5}), Chord({kNoFret, 7})},
       SentNotes::kNewest - 1,
       {"5", "", "", "", "", ""}},
      {"the highest fret",
       {Chord({24, 0, 13, kNoFret, 7, 24})},
       SentNotes::kNewest,
       {"24", "0", "13", "", "7", "24"}},
      {"nothing the engine would not play",
       {Chord({25, -1, 254})},
       SentNotes::kNewest,
       {"", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SentNotes notes;
    for (const SentChord& chord : c.added) notes.Add(chord);
    std::vector<std::string> shown;
    for (int s = 0; s < kStringCount; ++s) shown.push_back(notes.Text(c.column, s));
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_EQ(notes.Added(), c.added.size()) << c.what;
  }
}

TEST(SentNotes, TheTwentySeventhReportScrollsTheFirstOut) {
  SentNotes notes;
  for (int report = 0; report < 27; ++report) notes.Add(Chord({report % 25}));
  EXPECT_EQ(notes.Text(SentNotes::kNewest, 0), "1") << "report 26";
  EXPECT_EQ(notes.Text(0, 0), "1") << "report 1; report 0 has left the grid";
  EXPECT_EQ(notes.Text(SentNotes::kNewest - 1, 0), "0") << "report 25";
  EXPECT_EQ(notes.Fret(-1, 0), kNoFret);
  EXPECT_EQ(notes.Fret(SentNotes::kColumns, 0), kNoFret);
}

// The grid's layout: its smallest size from the fonts alone, every column of
// frets a gap apart, room beyond that shared out among columns and rows, and
// what lies under the pointer.
TEST(SentNotesLayout, SharesOutTheRoomAndFindsWhatIsUnderThePointer) {
  using Rect = SentNotesLayout::Rect;
  const SentNotesLayout::Metrics m{8, 14, 17, 7};  // name, cell, line, gap
  int width, height;
  SentNotesLayout::MinSize(m, &width, &height);
  EXPECT_EQ(width, 8 + 26 * (7 + 14));
  EXPECT_EQ(height, 6 * 17 + 5);
  const struct {
    const char* what;
    int width, height;
  } rooms[] = {{"the smallest", width, height},
               {"less than that", width - 50, height - 20},
               {"wider and higher", width + 260 + 13, height + 60 + 5}};
  for (const auto& room : rooms) {
    SCOPED_TRACE(room.what);
    const SentNotesLayout layout(m, room.width, room.height);
    const int w = std::max(room.width, width), h = std::max(room.height, height);
    EXPECT_EQ(layout.Name(0).x, 0);
    EXPECT_EQ(layout.Name(0).y, 0);
    EXPECT_EQ(layout.Name(0).width, m.nameWidth);
    EXPECT_EQ(layout.Cell(0, 0).x, m.nameWidth + m.gap);
    const Rect last = layout.Cell(SentNotes::kNewest, kStringCount - 1);
    EXPECT_EQ(last.x + last.width, w) << "the last column ends at the right";
    EXPECT_EQ(last.y + last.height, h) << "the last row ends at the bottom";
    int narrowest = w, widest = 0;
    for (int t = 0; t < SentNotes::kColumns; ++t) {
      const Rect cell = layout.Cell(t, 0);
      narrowest = std::min(narrowest, cell.width);
      widest = std::max(widest, cell.width);
      if (t > 0) {
        const Rect before = layout.Cell(t - 1, 0);
        EXPECT_EQ(cell.x - (before.x + before.width), m.gap) << "column " << t;
      }
    }
    EXPECT_GE(narrowest, m.cellWidth);
    EXPECT_LE(widest - narrowest, 1) << "the room shared out evenly";
    for (int s = 1; s < kStringCount; ++s) {
      const Rect above = layout.Name(s - 1), row = layout.Name(s);
      EXPECT_EQ(row.y - (above.y + above.height), SentNotesLayout::kRowGap) << "row " << s;
      EXPECT_GE(row.height, m.lineHeight);
      EXPECT_EQ(layout.Cell(7, s).y, row.y);
      EXPECT_EQ(layout.Cell(7, s).height, row.height);
    }
    int column = 99, string = 99;
    ASSERT_TRUE(layout.HitTest(1, layout.Name(3).y + 1, &column, &string));
    EXPECT_EQ(column, -1) << "a string's name";
    EXPECT_EQ(string, 3);
    ASSERT_TRUE(layout.HitTest(last.x + last.width - 1, last.y, &column, &string));
    EXPECT_EQ(column, SentNotes::kNewest);
    EXPECT_EQ(string, kStringCount - 1);
    EXPECT_FALSE(layout.HitTest(m.nameWidth + 1, 1, &column, &string)) << "between columns";
    EXPECT_FALSE(layout.HitTest(w, 1, &column, &string)) << "past the right";
  }
}

std::vector<SentChord> TakeAll(ChordQueue& queue) {
  std::vector<SentChord> taken;
  queue.Take([&](const SentChord& chord) { taken.push_back(chord); });
  return taken;
}

// The chords go from the worker to the window in order; the first one since
// the window last took them wakes it, and only that one; of more than the
// grid shows, the newest it shows.
TEST(ChordQueue, HandsOverTheNewestChordsAndWakesTheWindowOnce) {
  const struct {
    const char* what;
    int put;
    int firstTaken;  // the report the window takes first
  } cases[] = {{"none", 0, 0},
               {"one", 1, 0},
               {"as many as the grid shows", ChordQueue::kKeep, 0},
               {"one more", ChordQueue::kKeep + 1, 1},
               {"more than the ring holds", 1000, 1000 - ChordQueue::kKeep}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChordQueue queue;
    int wakes = 0;
    for (int i = 0; i < c.put; ++i) wakes += queue.Put(Chord({i % 25, i / 25 % 25, kNoFret}));
    EXPECT_EQ(wakes, c.put > 0 ? 1 : 0);
    const std::vector<SentChord> taken = TakeAll(queue);
    ASSERT_EQ(static_cast<int>(taken.size()), c.put - c.firstTaken);
    for (std::size_t i = 0; i < taken.size(); ++i) {
      const int report = c.firstTaken + static_cast<int>(i);
      EXPECT_EQ(taken[i], Chord({report % 25, report / 25 % 25, kNoFret})) << report;
    }
    EXPECT_TRUE(TakeAll(queue).empty()) << "nothing twice";
    EXPECT_TRUE(queue.Put(Chord({3}))) << "the next chord wakes the window again";
    EXPECT_FALSE(queue.Put(Chord({4})));
    EXPECT_EQ(TakeAll(queue), (std::vector<SentChord>{Chord({3}), Chord({4})}));
  }
}

// A worker putting without pause while the window takes: every chord taken
// is one that was put, in order, the last one is taken, and a chord put
// after the window took is never left unannounced.
TEST(ChordQueue, TakesInOrderWhileTheWorkerPuts) {
  ChordQueue queue;
  constexpr int kReports = 200000;
  std::atomic<bool> announced{false};
  std::thread worker([&] {
    for (int i = 0; i < kReports; ++i)
      if (queue.Put(Chord({i % 25, i / 25 % 25, i / 625 % 25, i / 15625 % 25}))) announced = true;
  });
  int last = -1;
  bool inOrder = true;
  auto take = [&] {
    queue.Take([&](const SentChord& chord) {
      const int report =
          chord.frets[0] + 25 * chord.frets[1] + 625 * chord.frets[2] + 15625 * chord.frets[3];
      inOrder = inOrder && report > last;
      last = report;
    });
  };
  while (last < kReports - 1) {
    if (announced.exchange(false)) take();
    std::this_thread::yield();
    if (!worker.joinable()) break;
    if (last >= kReports - 1) break;
  }
  worker.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(last, kReports - 1) << "the last chord taken";
}

}  // namespace
