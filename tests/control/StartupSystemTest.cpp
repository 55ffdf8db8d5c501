// The MIDI system opened at start-up, from the real store in the temporary
// home and the environment: the environment's one-off value first, then the
// stored choice, and a word on standard error for a value that is neither.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "MidiSystemChoice.h"
#include "Settings.h"
#include "StartupSystem.h"
#include "support/TempHome.h"

namespace {

struct StartupCase {
  const char* stored;       // nullptr: nothing stored
  const char* environment;  // nullptr: not set
  MidiSystemKind start;
  const char* said;  // what standard error says
};

void PrintTo(const StartupCase& c, std::ostream* os) {
  *os << "stored " << (c.stored ? c.stored : "nothing") << ", environment "
      << (c.environment ? c.environment : "unset");
}

class StartupSystemStoreTest : public ::testing::TestWithParam<StartupCase> {
 protected:
  void SetUp() override { std::remove(Settings::FilePath().c_str()); }
  void TearDown() override {
    unsetenv(kMidiSystemVariable);
    std::remove(Settings::FilePath().c_str());
  }
};

TEST_P(StartupSystemStoreTest, TakesTheEnvironmentThenTheStoredChoice) {
  const StartupCase& c = GetParam();
  if (c.stored) {
    ASSERT_TRUE(Settings().Write(kMidiSystemKey, std::string(c.stored)));
  }
  if (c.environment) {
    setenv(kMidiSystemVariable, c.environment, 1);
  } else {
    unsetenv(kMidiSystemVariable);
  }
  const Settings settings;
  ::testing::internal::CaptureStderr();
  const MidiSystemKind start = StartupSystem(settings);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
  EXPECT_EQ(start, c.start);
}

const char kPulseIgnored[] =
    "fretlane: FRETLANE_MIDI_SYSTEM=pulse is not auto, alsa or jack; it is ignored\n";

INSTANTIATE_TEST_SUITE_P(
    Starts, StartupSystemStoreTest,
    ::testing::Values(StartupCase{nullptr, nullptr, MidiSystemKind::Auto, ""},
                      StartupCase{"jack", nullptr, MidiSystemKind::Jack, ""},
                      StartupCase{"alsa", nullptr, MidiSystemKind::Alsa, ""},
                      StartupCase{"oss", nullptr, MidiSystemKind::Auto, ""},
                      StartupCase{"jack", "", MidiSystemKind::Jack, ""},
                      StartupCase{"jack", "alsa", MidiSystemKind::Alsa, ""},
                      StartupCase{nullptr, "JACK", MidiSystemKind::Jack, ""},
                      StartupCase{"alsa", "pulse", MidiSystemKind::Alsa, kPulseIgnored},
                      StartupCase{nullptr, "pulse", MidiSystemKind::Auto, kPulseIgnored}));

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TempHome home;
  return RUN_ALL_TESTS();
}
