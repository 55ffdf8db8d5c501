// Which port a direction opens, and what a look at its list closes, opens
// and shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PortMatch.h"
#include "PortRoute.h"

namespace {

// Which port a direction opens, and what the status line says when none.
struct RouteCase {
  const char* what;
  std::vector<std::string> names;
  PortRoute route;
  bool startup;
  int openAt;          // the open port's entry, -1 for none
  int open;            // the entry to have open
  const char* status;  // when nothing is open
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.what; }

class RouteChoiceTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteChoiceTest, Decides) {
  const RouteCase& c = GetParam();
  EXPECT_EQ(c.route.PortToOpen(c.names, c.openAt, c.startup), c.open);
  EXPECT_EQ(c.route.IdleStatus(c.names), c.status);
}

PortRoute Routed(Direction direction, const char* wanted, const char* lost = "",
                 bool noneChosen = false, PortNaming naming = PortNaming::Linux) {
  PortRoute route(direction, naming);
  route.wanted = wanted;
  route.lost = lost;
  route.noneChosen = noneChosen;
  return route;
}

constexpr Direction kIn = Direction::Input;
constexpr Direction kOut = Direction::Output;
constexpr PortNaming kWindows = PortNaming::Windows;

const std::vector<std::string> kTwo{"Keyboard:out", "Synth:in"};

INSTANTIATE_TEST_SUITE_P(
    Routes, RouteChoiceTest,
    ::testing::Values(
        // A first start: the input reads the first port, the output opens none.
        RouteCase{"first start, input", kTwo, Routed(kIn, "", "", false), true, -1, 0,
                  "No input port chosen; nothing is read"},
        RouteCase{"first start, output", kTwo, Routed(kOut, "", "", false), true, -1, -1,
                  "No output port chosen; nothing is sent"},
        RouteCase{"later, nothing chosen, output", kTwo, Routed(kOut, "", "", false), false, -1, -1,
                  "No output port chosen; nothing is sent"},
        // No port of a kind at all: what is missing and what to do, on
        // Windows also a loopback driver for a game on the same PC.
        RouteCase{"no ports yet, input",
                  {},
                  Routed(kIn, "", "", false),
                  true,
                  -1,
                  -1,
                  "No MIDI input port at all: connect the guitar"},
        RouteCase{"no ports yet, output",
                  {},
                  Routed(kOut, "", "", false),
                  true,
                  -1,
                  -1,
                  "No MIDI output port at all: connect the receiver, or start the game that "
                  "takes the notes"},
        RouteCase{"no devices yet, input",
                  {},
                  Routed(kIn, "", "", false, kWindows),
                  true,
                  -1,
                  -1,
                  "No MIDI input device at all: connect the guitar; for a game on this PC, "
                  "install a loopback MIDI driver too (see the README)"},
        RouteCase{"no devices yet, output",
                  {},
                  Routed(kOut, "", "", false, kWindows),
                  true,
                  -1,
                  -1,
                  "No MIDI output device at all: for a game on this PC, install a loopback MIDI "
                  "driver (see the README)"},
        RouteCase{"no ports, the chosen one away",
                  {},
                  Routed(kOut, "Game:in", "", false),
                  false,
                  -1,
                  -1,
                  "Output port 'Game:in' is gone; waiting for it"},
        // The remembered port, found.
        RouteCase{"remembered output", kTwo, Routed(kOut, "SYNTH:in", "", false), true, -1, 1,
                  "Output port 'SYNTH:in' is gone; waiting for it"},
        // The remembered port, missing: the output waits for it, the input
        // reads the first port meanwhile at start-up only.
        RouteCase{"missing output", kTwo, Routed(kOut, "Game:in", "", false), true, -1, -1,
                  "Output port 'Game:in' is gone; waiting for it"},
        RouteCase{"missing input at start-up", kTwo, Routed(kIn, "Guitar:out", "", false), true, -1,
                  0, "Input port 'Guitar:out' is gone; waiting for it"},
        RouteCase{"missing input later", kTwo, Routed(kIn, "Guitar:out", "", false), false, -1, -1,
                  "Input port 'Guitar:out' is gone; waiting for it"},
        // What is open stays open; a port that went away is taken back.
        RouteCase{"open stays", kTwo, Routed(kOut, "Game:in", "", false), false, 1, 1,
                  "Output port 'Game:in' is gone; waiting for it"},
        RouteCase{"open stays, the first entry", kTwo, Routed(kOut, "Game:in", "", false), false, 0,
                  0, "Output port 'Game:in' is gone; waiting for it"},
        RouteCase{"lost comes back", kTwo, Routed(kOut, "", "Synth:in", false), false, -1, 1,
                  "Output port 'Synth:in' is gone; waiting for it"},
        // "(none)" chosen: nothing opens in either direction.
        RouteCase{"none chosen, input", kTwo, Routed(kIn, "", "", true), true, -1, -1,
                  "No input port chosen; nothing is read"},
        RouteCase{"none chosen, output", kTwo, Routed(kOut, "", "", true), true, -1, -1,
                  "No output port chosen; nothing is sent"},
        RouteCase{"none chosen, no ports",
                  {},
                  Routed(kOut, "", "", true),
                  true,
                  -1,
                  -1,
                  "No output port chosen; nothing is sent"},
        // Windows' devices, found past their copy numbers; the status line
        // says what it says on Linux.
        RouteCase{"Windows, the second of one name",
                  {"Game Adapter", "2- Game Adapter"},
                  Routed(kOut, "2- Game Adapter", "", false, kWindows),
                  true,
                  -1,
                  1,
                  "Output port '2- Game Adapter' is gone; waiting for it"},
        RouteCase{"Windows, renumbered",
                  {"Keyboard", "2- Game Adapter"},
                  Routed(kOut, "Game Adapter", "", false, kWindows),
                  true,
                  -1,
                  1,
                  "Output port 'Game Adapter' is gone; waiting for it"},
        RouteCase{"Windows, lost comes back renumbered",
                  {"Keyboard", "2- Game Adapter"},
                  Routed(kOut, "", "Game Adapter", false, kWindows),
                  false,
                  -1,
                  1,
                  "Output port 'Game Adapter' is gone; waiting for it"},
        RouteCase{"Windows, missing output",
                  {"Keyboard", "Microsoft GS Wavetable Synth"},
                  Routed(kOut, "Game Adapter", "", false, kWindows),
                  true,
                  -1,
                  -1,
                  "Output port 'Game Adapter' is gone; waiting for it"}));

// One look at a direction's port list: what is closed, what is opened, and
// what the list and the status line show when nothing is opened.
struct LookCase {
  const char* what;
  PortRoute route;
  std::vector<std::string> names;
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

const std::vector<std::string> kKeyboard{"Keyboard:out"};

INSTANTIATE_TEST_SUITE_P(
    Looks, RouteLookTest,
    ::testing::Values(
        LookCase{"first start opens the first input", Routed(kIn, ""), kTwo, "", true, false, 0, 0,
                 "", ""},
        LookCase{"first start opens no output", Routed(kOut, ""), kTwo, "", true, false, -1, 0,
                 "No output port chosen; nothing is sent", ""},
        LookCase{"the open port stays and shows", Routed(kOut, "Synth:in"), kTwo, "Synth:in", false,
                 false, -1, 2, "", ""},
        LookCase{"the open port went away: closed, waited for", Routed(kOut, "Synth:in"), kKeyboard,
                 "Synth:in", false, true, -1, -1, "Output port 'Synth:in' is gone; waiting for it",
                 "Synth:in"},
        LookCase{"an input opened unchosen went away: nothing in its place", Routed(kIn, ""),
                 kKeyboard, "Synth:in", false, true, -1, -1,
                 "Input port 'Synth:in' is gone; waiting for it", "Synth:in"},
        LookCase{"the remembered port came back", Routed(kOut, "Synth:in", "Synth:in"), kTwo, "",
                 false, false, 1, -1, "", "Synth:in"},
        LookCase{"the remembered port wins over the open one", Routed(kOut, "Synth:in"), kTwo,
                 "Keyboard:out", false, false, 1, -1, "", ""},
        LookCase{"none chosen: the open port is left, nothing opens", Routed(kOut, "", "", true),
                 kTwo, "", false, false, -1, 0, "No output port chosen; nothing is sent", ""},
        LookCase{"no ports at all",
                 Routed(kIn, ""),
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
      {"chosen and opened", Routed(kOut, "Old:in", "Old:in"), true, true, true, "Synth:in", false,
       "", ""},
      {"chosen after (none)", Routed(kOut, "", "", true), true, true, true, "Synth:in", false, "",
       ""},
      {"chosen, refused: still the choice, and stored", Routed(kOut, "Old:in"), true, false, true,
       "Synth:in", false, "", "Error: Unable to open output port."},
      {"the first port, nothing chosen yet", Routed(kIn, ""), false, true, true, "Synth:in", false,
       "", ""},
      {"standing in for the remembered port", Routed(kIn, "Guitar:out"), false, true, false,
       "Guitar:out", false, "", ""},
      {"the lost port back", Routed(kOut, "Synth:in", "Synth:in"), false, true, false, "Synth:in",
       false, "", ""},
      {"refused unchosen input", Routed(kIn, ""), false, false, false, "", false, "",
       "Error: Unable to open input port"},
      {"opened unchosen after (none): still (none)", Routed(kIn, "", "", true), false, true, false,
       "", true, "", ""},
  };
  for (const auto& c : cases) {
    PortRoute route = c.route;
    EXPECT_EQ(route.Opened("Synth:in", c.chosen, c.opened), c.remember) << c.what;
    EXPECT_EQ(route.wanted, c.wanted) << c.what;
    EXPECT_EQ(route.noneChosen, c.noneChosen) << c.what;
    EXPECT_EQ(route.lost, c.lost) << c.what;
    EXPECT_EQ(route.OpenedStatus(c.opened), c.status) << c.what;
  }
  PortRoute none = Routed(kOut, "Synth:in", "Synth:in");
  none.ChooseNone();
  EXPECT_TRUE(none.noneChosen);
  EXPECT_EQ(none.wanted, "");
  EXPECT_EQ(none.lost, "");
}

}  // namespace
