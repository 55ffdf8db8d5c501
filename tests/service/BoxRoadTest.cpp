// The box's road: the installed program, fretlaned, run from a settings
// file as its service runs it, between a guitar and a receiver of the
// test's own in the current MIDI system (a private jackd by default; the
// ALSA guests run it on a real sequencer, x86 and arm64). A note played
// comes out as the fret and strike messages; the receiver restarted is
// connected again and plays; SIGTERM ends the program with status 0.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/Files.h"
#include "support/MidiPorts.h"
#include "support/MidiWorld.h"
#include "support/Spawn.h"
#include "support/TempHome.h"
#include "support/Wait.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<MidiWorldSession> world;

// String 1 fretted at 5 in standard tuning: the fret and strike messages,
// then the fret message that returns the string to open.
const std::vector<std::string> kPlayed = {"F0 08 40 0A 01 01 45 F7", "F0 08 40 0A 05 01 6E F7"};
const std::string kReleased = "F0 08 40 0A 01 01 40 F7";

class BoxRoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { world = std::make_unique<MidiWorldSession>(256); }
  static void TearDownTestSuite() { world.reset(); }

  void SetUp() override {
    if (!world->Ready()) GTEST_SKIP() << world->Problem();
    config = fs::path(home.Path()) / "box" / "Fretlane.conf";
    log = fs::path(home.Path()) / "fretlaned.log";
  }

  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // The settings file as a box's owner leaves it after `fretlaned --input
  // ... --output ...`: the two ports by name, for the system in use too.
  void StorePorts(const std::string& input, const std::string& output) {
    const char* system = CurrentMidiWorld() == MidiWorld::Alsa ? "Alsa" : "Jack";
    WriteFile(config, "InputPort=" + input + "\nOutputPort=" + output + "\n" + system +
                          "InputPort=" + input + "\n" + system + "OutputPort=" + output + "\n");
  }

  void Start() {
    const std::string file = config.string();
    const std::string errors = log.string();
    const char* argv[] = {FRETLANED_PROGRAM, "--config", file.c_str(), nullptr};
    pid = SpawnChild(argv, true, -1, errors.c_str());
    ASSERT_GT(pid, 0) << "cannot start " << FRETLANED_PROGRAM;
  }

  // Whether the program is still running; its exit status once it ended.
  bool Running() {
    if (pid <= 0) return false;
    int status;
    if (waitpid(pid, &status, WNOHANG) == 0) return true;
    exitStatus = status;
    pid = -1;
    return false;
  }

  std::string Log() const { return FileText(log); }

  ::testing::AssertionResult Plays(TestGuitar& guitar, TestReceiver& receiver) {
    receiver.Clear();
    guitar.NoteOn(1, 69, 100);
    std::vector<std::string> got = Received(receiver, kPlayed.size(), 0.2);
    if (got != kPlayed) {
      return ::testing::AssertionFailure()
             << "the note came out as " << ::testing::PrintToString(got);
    }
    receiver.Clear();
    guitar.NoteOff(1, 69);
    got = Received(receiver, 1, 0.2);
    if (got != std::vector<std::string>{kReleased}) {
      return ::testing::AssertionFailure()
             << "the release came out as " << ::testing::PrintToString(got);
    }
    return ::testing::AssertionSuccess();
  }

  TempHome home;
  fs::path config;
  fs::path log;
  pid_t pid = -1;
  int exitStatus = -1;
};

TEST_F(BoxRoadTest, PlaysFromItsSettingsFileAndReconnectsAReceiverRestarted) {
  TestGuitar guitar("Box Guitar", "guitar");
  auto receiver = std::make_unique<TestReceiver>("Box Receiver", "receiver");
  StorePorts(guitar.Name(), receiver->Name());
  Start();

  ASSERT_TRUE(WaitForPeersConnected(guitar, *receiver)) << Log();
  EXPECT_TRUE(Plays(guitar, *receiver)) << Log();

  // The receiver quits and comes back, under the same name (under ALSA
  // with a new client number): connected again, and the notes go to it.
  receiver.reset();
  ASSERT_TRUE(WaitFor([&] { return guitar.Connections().size() == 1 && Running(); },
                      "the program still running, the guitar still connected"))
      << Log();
  receiver = std::make_unique<TestReceiver>("Box Receiver", "receiver");
  ASSERT_TRUE(WaitForPeersConnected(guitar, *receiver)) << "the receiver reconnected\n" << Log();
  EXPECT_TRUE(Plays(guitar, *receiver)) << Log();

  // SIGTERM, as systemd stops it: it ends, with status 0.
  ASSERT_TRUE(Running()) << Log();
  kill(pid, SIGTERM);
  ASSERT_TRUE(WaitFor([&] { return !Running(); }, "the program ended after SIGTERM")) << Log();
  EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0)
      << "it ended with wait status " << exitStatus << "\n"
      << Log();
  EXPECT_FALSE(Log().empty()) << "it said nothing of the ports it connected";
  std::printf("fretlaned's log:\n%s", Log().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
