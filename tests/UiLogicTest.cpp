/*
 * Calls the program's decision functions with literal input and compares each result with a
 * literal expectation: note names, the status line, packed chords, port choice, the command line,
 * the window's place and the about text. Most groups are tables, where a case struct holds the
 * input and the expected results, one TEST_P body runs once per row, and PrintTo tells which row
 * failed. A new rule therefore usually needs only a new row. The tables share only constants, and
 * no test needs another to have run first.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "AboutInfo.h"
#include "ChordPacking.h"
#include "CommandLine.h"
#include "NoteName.h"
#include "PortMatch.h"
#include "StatusLine.h"
#include "WindowPlace.h"

namespace {

struct NoteCase {
  std::string text;
  // Empty when the text must be rejected, so a refusal can't be confused with a low note number.
  std::optional<int> note;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct; without it a failing row would be shown as raw bytes.
void PrintTo(const NoteCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// The fixture adds nothing; it ties the row type to a suite name that TEST_P and the instantiation
// both refer to.
class NoteNameTest : public ::testing::TestWithParam<NoteCase> {};

TEST_P(NoteNameTest, Parses) {
  EXPECT_EQ(ParseNoteName(GetParam().text), GetParam().note) << '"' << GetParam().text << '"';
}

// The numbers follow 24 + 12 * octave + semitone, with a missing octave counting as 0: "e1" is 24
// + 12 + 4 = 40, "bb" is 24 + 11 - 1 = 34 and "d#-2" is 24 - 24 + 3 = 3. The letter may be in
// either case but a flat is only a small b, so "eb2" is 51 and "EB2" is refused. Blanks may stand
// between note and octave, not before, after or in place of the octave. The two long octaves check
// that a number too large is refused and does not wrap round.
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
  // Pairs of slot number and message, in the order they are set; the slot number must be below 8,
  // the size of the array in the test.
  std::vector<std::pair<int, const char*>> set;
  const char* line;
  const char* details;  // every message, one a line
};

// Two rows have an empty line and print alike; the row's index in the test name tells them apart.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class StatusLineTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusLineTest, Composes) {
  wxString slots[8];
  // Slots that the row does not name stay empty strings, which count as no message.
  for (const auto& [slot, text] : GetParam().set) slots[slot] = text;
  EXPECT_EQ(ComposeStatus(slots, 8), GetParam().line);
  EXPECT_EQ(StatusDetails(slots, 8), GetParam().details);
}

// Slot order decides, not the order of setting: 6, 1 and 4 are filled in that order, yet slot 1 is
// shown, the other two are counted as "+2 more", and the details run 1, 4, 6. A slot set to an
// empty text is neither shown nor counted.
INSTANTIATE_TEST_SUITE_P(
    Slots, StatusLineTest,
    ::testing::Values(
        StatusCase{{}, "", ""},
        StatusCase{
            {{3, "Error: Unknown note x."}}, "Error: Unknown note x.", "Error: Unknown note x."},
        StatusCase{{{6, "six"}, {1, "one"}, {4, "four"}}, "one (+2 more)", "one\nfour\nsix"},
        StatusCase{{{0, "in"}, {1, "out"}}, "in (+1 more)", "in\nout"},
        StatusCase{{{7, "last"}}, "last", "last"}, StatusCase{{{2, ""}}, "", ""}));

TEST(ChordPacking, RoundTripsEveryStringAndKeepsHighBitsClear) {
  // An open string, fret 0, has to stay distinct from kNoFret, so both appear here.
  const int frets[kStringCount] = {kNoFret, kNoFret, kNoFret, 2, 2, 0};
  const PackedChord chord = PackChord(frets);
  // The expected words fit one byte a string: the three unplayed strings fill value with FF FF FF,
  // and frets 2, 2 and 0 stand in extra as 02, 02 and 00 from the low byte up. Comparing the whole
  // words also shows that nothing is set above the low 24 bits.
  EXPECT_EQ(chord.value, 0xFFFFFF);
  EXPECT_EQ(chord.extra, 0x000202);
  for (int s = 0; s < kStringCount; ++s) EXPECT_EQ(UnpackChord(chord, s), frets[s]);
  // Fret 24 does not fit in four bits, and it sits on the first and last string, so a field that
  // is too narrow or spills into its neighbour would show.
  const int high[kStringCount] = {24, 0, 13, kNoFret, 7, 24};
  for (int s = 0; s < kStringCount; ++s) EXPECT_EQ(UnpackChord(PackChord(high), s), high[s]);
}

struct MatchCase {
  std::vector<const char*> listed;
  const char* stored;
  // Index into `listed`, or -1 when no entry is the stored port.
  int match;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << '"' << c.stored << '"'; }

class PortMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PortMatchTest, FindsTheStoredPort) {
  std::vector<wxString> names;
  // Decoding as UTF-8 explicitly keeps the names independent of the locale the tests run in.
  for (const char* name : GetParam().listed) names.push_back(wxString::FromUTF8(name));
  EXPECT_EQ(MatchPort(names, wxString::FromUTF8(GetParam().stored)), GetParam().match);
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
        MatchCase{{"USB Guitar:USB Guitar MIDI 1 28:0"}, "USB Guitar:USB Guitar MIDI 1", -1}));

// Which port a direction opens, and what the status line says when none.
struct RouteCase {
  // Only names the row in a failure message; it takes no part in the check.
  const char* what;
  std::vector<wxString> names;
  RouteChoice route;
  int open;            // the entry PortToOpen gives
  const char* status;  // IdleRouteStatus, when nothing is open
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.what; }

class RouteChoiceTest : public ::testing::TestWithParam<RouteCase> {};

// Both functions are asked for every row, whichever port is opened. That is why "remembered
// output" expects entry 1 to open and also the words "is gone; waiting for it": the second is what
// would be said if nothing were open.
TEST_P(RouteChoiceTest, Decides) {
  EXPECT_EQ(PortToOpen(GetParam().names, GetParam().route), GetParam().open);
  EXPECT_EQ(IdleRouteStatus(GetParam().names, GetParam().route), GetParam().status);
}

// The defaults describe a start-up with nothing open (openAt -1), no port lost and "(none)" not
// chosen, so a row spells out only what differs. The arguments are positional: to reach a later
// one, all those before it must be given.
RouteChoice Route(bool input, const char* wanted, const char* lost = "", bool startup = true,
                  int openAt = -1, bool noneChosen = false) {
  RouteChoice route;
  route.input = input;
  route.wanted = wanted;
  route.lost = lost;
  route.startup = startup;
  route.openAt = openAt;
  route.noneChosen = noneChosen;
  return route;
}

// Two entries, so that a result of 1 can't come from simply taking the first port.
const std::vector<wxString> kTwo{"Keyboard:out", "Synth:in"};

// An empty wanted name is not enough to tell a first start from a chosen "(none)": with the same
// empty name the input opens entry 0 in the first row and nothing once noneChosen is set. That
// choice also decides the words when the list is empty, where "No output port chosen" replaces
// "Waiting for an output port". In "open stays", entry 1 is kept although the wanted port is
// absent.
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
        RouteCase{"no ports yet, input", {}, Route(true, ""), -1, "Waiting for an input port"},
        RouteCase{"no ports yet, output", {}, Route(false, ""), -1, "Waiting for an output port"},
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
                  "No output port chosen; nothing is sent"}));

// What the command line asks for, and the words of a mistake.
struct CommandCase {
  // Without the program's name: an empty list is a plain start.
  std::vector<std::string> arguments;
  CommandLine::Action action;
  // Empty unless the action is Error; the bare message, without the program's name in front.
  const char* error;
};

// Quotes each argument separately, so that where one ends and the next begins can be seen.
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

// Long options may be shortened, but a message gives the full name: "--vers=1" complains about
// '--version'. Reading goes from left to right and stops at the first decision, so "--help x" is
// Help while "x --help" is an error about 'x', and in "-hx" the h wins before x is looked at.
// After "--" everything is an operand, even "--help", and a lone "-" is one too.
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

// The whole text is compared, with both line ends, so it can be printed as it is.
TEST(CommandLineErrorText, NamesTheProgramAndPointsToTheHelp) {
  EXPECT_EQ(CommandLineErrorText("extra operand 'x'"),
            "fretlane: extra operand 'x'\nTry 'fretlane --help' for more information.\n");
}

// The window's remembered place: read back as written, and put on a screen
// there is now.
TEST(WindowPlace, ReadsBackWhatItWritesAndNothingElse) {
  // The negative x is deliberate input: a window may lie partly or wholly left of the primary
  // screen, so a minus sign must survive the round trip.
  const wxRect place(-20, 35, 640, 480);
  EXPECT_EQ(ParseWindowPlace(FormatWindowPlace(place)), std::optional<wxRect>(place));
  // Each text breaks one rule: no numbers, too few, too many, a zero size, a negative size,
  // letters, and a letter after an otherwise good last number. Positions may be negative, sizes
  // must be above zero.
  for (const char* text :
       {"", "1 2 3", "1 2 3 4 5", "1 2 0 4", "1 2 3 -4", "a b c d", "1 2 3 4x"}) {
    EXPECT_EQ(ParseWindowPlace(text), std::nullopt) << '"' << text << '"';
  }
}

struct PlaceCase {
  const char* what;
  wxRect stored;
  std::vector<wxRect> screens;
  // The whole rectangle is expected, so a row checks position and size together.
  wxRect placed;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.what; }

class PlaceOnScreensTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceOnScreensTest, Places) {
  // The 400 by 300 is the smallest size a window may get; a stored size below it is raised, as in
  // "too small".
  EXPECT_EQ(PlaceOnScreens(GetParam().stored, GetParam().screens, wxSize(400, 300)),
            GetParam().placed);
}

// Two screens side by side with different heights, so that a row shows which screen's limits were
// used.
const wxRect kLeft(0, 0, 1920, 1050);
const wxRect kRight(1920, 0, 1280, 1024);

// The size is settled first, then the window is pushed inside one screen. "Over the edge" gives
// 1920 - 500 = 1420 and 1050 - 400 = 650. The screen with the larger share wins: at x 1800 a width
// of 500 has 120 on the left screen and 380 on the right, so x becomes 1920. With no overlap the
// first screen in the list is used, here kRight, giving 1920 + 1280 - 500 = 2700 and 1024 - 400 =
// 624. Without screens only the size is corrected.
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
  // The path is handed in as plain text and must turn up unchanged in the description.
  const wxAboutDialogInfo info = AboutInfo("/home/player/.config/Fretlane.conf");
  EXPECT_EQ(info.GetName(), "Fretlane");
  EXPECT_EQ(info.GetVersion(), FRETLANE_VERSION);
  EXPECT_TRUE(info.GetDescription().Contains("/home/player/.config/Fretlane.conf"));
  EXPECT_TRUE(info.GetDescription().Contains("MIT License"));
  // The licence field must open with the licence's name and also carry its wording, whereas the
  // description only has to mention the name.
  EXPECT_TRUE(info.GetLicence().StartsWith("MIT License"));
  EXPECT_TRUE(info.GetLicence().Contains("Permission is hereby granted"));
}

}  // namespace
