// The MIDI system chosen, the system opened at start-up, and the ports
// remembered for each system.
#include <gtest/gtest.h>

#include "MidiSystemChoice.h"

namespace {

// The "MidiSystem" setting: its values, the start-up choice with the
// environment's one-off value, and the status line's word when it is absent.
struct SystemCase {
  // An empty string is the case with nothing chosen, and the start is then Auto. Case and
  // surrounding spaces are expected not to matter: " JACK " starts Jack.
  const char* stored;
  const char* environment;  // nullptr: not set
  // A readable environment value wins over the stored one, even when it is "Auto" over a stored
  // "jack".
  MidiSystemKind start;
  // True only for an environment value that names no system. A stored value that names none, such
  // as "oss", falls back to Auto silently.
  bool warned;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SystemCase. The null check is needed because streaming a null char pointer is undefined.
void PrintTo(const SystemCase& c, std::ostream* os) {
  *os << "stored \"" << c.stored << "\", environment " << (c.environment ? c.environment : "unset");
}

class StartupSystemTest : public ::testing::TestWithParam<SystemCase> {};

TEST_P(StartupSystemTest, Decides) {
  std::string warning;
  EXPECT_EQ(StartupMidiSystem(GetParam().stored, GetParam().environment, &warning),
            GetParam().start);
  // Only the presence of a warning is checked, not its wording; the text is printed when the check
  // fails.
  EXPECT_EQ(!warning.empty(), GetParam().warned) << warning;
}

// With "jack" stored and "pulse" in the environment, the bad value is passed over with a warning
// and Jack starts. An empty environment value counts as unset, so "alsa" with "" starts Alsa
// without one.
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
    // The enumerator's number is the index into the labels, so the enum and the array must keep
    // the same order.
    EXPECT_STREQ(kMidiSystemLabels[static_cast<int>(row.kind)], row.label);
    EXPECT_EQ(AbsentSystemText(row.kind), row.absent);
    EXPECT_EQ(HeldSystemText(row.kind), row.held);
  }
  // Starts at Jack rather than Auto, so that a failed parse that wrote the default would show.
  MidiSystemKind untouched = MidiSystemKind::Jack;
  EXPECT_FALSE(ParseMidiSystem("", &untouched));
  EXPECT_EQ(untouched, MidiSystemKind::Jack);
  // Windows' one system is no choice: nothing names it.
  EXPECT_FALSE(ParseMidiSystem("winmm", &untouched));
  EXPECT_EQ(untouched, MidiSystemKind::Jack);
}

// The ports remembered per system, and what earlier versions stored under
// one key for whichever system ran.
struct RememberedCase {
  const char* what;
  MidiSystemKind system;
  Direction direction;
  // Alsa and Jack put their name in front, as in "AlsaInputPort"; Auto and WinMm use the plain
  // "InputPort" and "OutputPort".
  const char* key;
  // An empty string is not the same as nullptr: it is a stored (none), and it wins over the old
  // key.
  const char* own;         // nullptr: no such key
  const char* old;         // nullptr: no such key
  const char* remembered;  // nullptr: nothing remembered
};

void PrintTo(const RememberedCase& c, std::ostream* os) { *os << c.what; }

class RememberedPortTest : public ::testing::TestWithParam<RememberedCase> {};

TEST_P(RememberedPortTest, Decides) {
  const RememberedCase& c = GetParam();
  EXPECT_EQ(PortKey(c.system, c.direction), c.key);
  // A marker no row expects as a port, so a name left alone can be told from one set to empty,
  // which means (none).
  std::string name = "untouched";
  // Each nullable pointer is split into a flag and a text, because the text alone could not tell a
  // missing key from an empty one.
  const bool found = RememberedPort(c.system, c.own != nullptr, c.own ? c.own : "",
                                    c.old != nullptr, c.old ? c.old : "", &name);
  EXPECT_EQ(found, c.remembered != nullptr);
  EXPECT_EQ(name, c.remembered ? c.remembered : "untouched");
}

// The ending " 24:0" has the form of ALSA's client and port numbers, which marks an old name as
// the sequencer's; the name below lacks it and counts as JACK's.
const char kSeqGuitar[] = "USB Guitar:USB Guitar MIDI 1 24:0";
const char kJackGame[] = "Game:midi_in";

// An old name passes to Alsa only with such an ending and to Jack only without it, while an empty
// one passes to both. Auto and WinMm take the old name as it is, so "Guitar 2:0" is kept for
// WinMm.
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
        RememberedCase{"an earlier (none) holds for both, the sequencer too", MidiSystemKind::Alsa,
                       Direction::Input, "AlsaInputPort", nullptr, "", ""},
        RememberedCase{"nothing stored", MidiSystemKind::Alsa, Direction::Output, "AlsaOutputPort",
                       nullptr, nullptr, nullptr},
        RememberedCase{"the earlier keys", MidiSystemKind::Auto, Direction::Input, "InputPort",
                       nullptr, kJackGame, kJackGame},
        RememberedCase{"Windows' keys are the earlier ones", MidiSystemKind::WinMm,
                       Direction::Output, "OutputPort", kSeqGuitar, kSeqGuitar, kSeqGuitar},
        RememberedCase{"a Windows device may end in numbers", MidiSystemKind::WinMm,
                       Direction::Input, "InputPort", nullptr, "Guitar 2:0", "Guitar 2:0"}));

}  // namespace
