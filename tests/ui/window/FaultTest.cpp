// Faults around the running window: the receiver's or the guitar's port
// disappears while notes are being played, and the settings file holds
// garbage or cannot be read. The real window under a private X display, real
// ports in whichever MIDI system the tests run in (a private jackd, PipeWire,
// a real ALSA sequencer), the real store in a temporary home.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/choice.h>
#include <wx/slider.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "AppWindow.h"
#include "MidiThread.h"
#include "Settings.h"
#include "support/Files.h"
#include "support/MidiPorts.h"
#include "support/Musician.h"
#include "support/WindowFixture.h"
#include "support/WindowHarness.h"

namespace {

class FaultTest : public WindowFixture {
 protected:
  // Chooses the list entry named `name` as the user does, once it is listed.
  void Choose(PortList* list, const std::string& name) {
    const wxString entry = wxString::FromUTF8(name);
    ASSERT_TRUE(WaitFor([&] { return list->FindString(entry) >= 0; }, name + " listed"));
    ChooseEntry(list, list->FindString(entry));
  }

  // The window is still up and its engine still running.
  bool Alive() const {
    return window && window->IsShownOnScreen() && window->Engine() &&
           window->Engine()->WorkerRunning();
  }
  void ExpectAlive() {
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsShownOnScreen());
    ASSERT_NE(window->Engine(), nullptr);
    EXPECT_TRUE(window->Engine()->WorkerRunning());
  }

  // Waits until `receiver` has `more` messages beyond what it has now.
  ::testing::AssertionResult Receives(TestReceiver& receiver, std::size_t more = 6) {
    const std::size_t target = receiver.Count() + more;
    return WaitFor([&] { return receiver.Count() >= target; },
                   std::to_string(more) + " more messages at the receiver");
  }

  // Waits until `receiver` has had nothing for `seconds`: what the engine
  // held back when its guitar went has come out by then.
  static ::testing::AssertionResult FallsSilent(TestReceiver& receiver, double seconds) {
    using Clock = std::chrono::steady_clock;
    std::size_t count = receiver.Count();
    Clock::time_point since = Clock::now();
    return WaitFor(
        [&] {
          if (receiver.Count() != count) {
            count = receiver.Count();
            since = Clock::now();
          }
          return Clock::now() - since > std::chrono::duration<double>(seconds);
        },
        "the receiver silent for " + std::to_string(seconds) + " s");
  }
};

// ---- Ports that disappear ---------------------------------------------------

// The receiver unplugged while the musician plays; then the player chooses
// another receiver, or the same one plugged back under its name (the entry
// the list already has). Meanwhile the window and the engine stay up and
// nothing goes to the other receiver; once chosen, the engine converts again.
struct Unplugged {
  const char* name;
  bool pluggedBack;  // the same receiver chosen again, not the other
};

class ReceiverUnpluggedTest : public FaultTest, public ::testing::WithParamInterface<Unplugged> {};

TEST_P(ReceiverUnpluggedTest, WhilePlayingThenChosen) {
  auto receiver = std::make_unique<TestReceiver>("Test Receiver");
  TestReceiver other(GetParam().pluggedBack ? "Other Receiver" : "Spare Receiver");
  auto guitar = std::make_unique<TestGuitar>();
  Remember(*guitar);
  Remember(*receiver);
  Musician musician(std::move(guitar));
  Open();
  const std::string output = ProgramPort(false);
  ASSERT_TRUE(WaitForConnections(output, {receiver->Name()}));
  ASSERT_TRUE(Receives(*receiver));

  receiver.reset();  // unplugged while the musician goes on playing
  EXPECT_TRUE(WaitForConnections(output, {}));
  EXPECT_TRUE(HoldsFor([&] { return Alive() && other.Count() == 0; },
                       "the window and engine up, nothing sent to the other receiver", 0.5));
  ExpectAlive();

  if (GetParam().pluggedBack) receiver = std::make_unique<TestReceiver>("Test Receiver");
  TestReceiver& chosen = GetParam().pluggedBack ? *receiver : other;
  Choose(OutputList(), chosen.Name());
  EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT), "");
  EXPECT_TRUE(WaitForConnections(ProgramPort(false), {chosen.Name()}));
  EXPECT_TRUE(Receives(chosen)) << "the engine converts again";
  if (GetParam().pluggedBack) {
    EXPECT_EQ(other.Count(), 0u);
  }
  ExpectAlive();
}

INSTANTIATE_TEST_SUITE_P(Unplugged, ReceiverUnpluggedTest,
                         ::testing::Values(Unplugged{"ThenAnotherChosen", false},
                                           Unplugged{"ThenPluggedBackAndChosen", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultTest, GuitarUnpluggedWhilePlayingThenPluggedBackAndChosen) {
  TestReceiver receiver;
  Remember(receiver);
  auto guitar = std::make_unique<TestGuitar>("Test Guitar");
  const std::string guitarName = guitar->Name();
  auto musician = std::make_unique<Musician>(std::move(guitar));
  Musician other(std::make_unique<TestGuitar>("Other Guitar"));
  Open();
  Choose(InputList(), guitarName);
  const std::string input = ProgramPort(true);
  ASSERT_TRUE(WaitForConnections(input, {guitarName}));
  ASSERT_TRUE(Receives(receiver));

  musician->Unplug();  // between two notes, with notes still held by the engine
  EXPECT_TRUE(WaitForConnections(input, {}));
  EXPECT_TRUE(FallsSilent(receiver, 0.3)) << "nothing is played any more";
  ExpectAlive();

  guitar = std::make_unique<TestGuitar>("Test Guitar");
  const std::string again = guitar->Name();  // under ALSA, perhaps another number
  musician = std::make_unique<Musician>(std::move(guitar));
  Choose(InputList(), again);
  EXPECT_EQ(window->Status(AppWindow::SLOT_INPUT_PORT), "");
  EXPECT_TRUE(WaitForConnections(ProgramPort(true), {again}));
  EXPECT_TRUE(Receives(receiver)) << "the engine converts again";
  ExpectAlive();
}

// ---- A settings file that holds garbage or cannot be read -------------------

// A settings file that holds garbage, one that cannot be read, and a
// settings folder that cannot be made: the window starts with the defaults
// and the engine converts once an output is chosen.
TEST_F(FaultTest, SettingsThatCannotBeUsedStartWithTheDefaults) {
  const std::filesystem::path file = Settings::FilePath();
  const std::filesystem::path folder = file.parent_path();
  const struct {
    const char* what;
    std::function<void()> make;   // the fault
    int minVelocity;              // what the engine starts with
    std::function<void()> clear;  // once the window is closed
  } cases[] = {
      {"garbage",
       [&] {
         std::string garbage =
             "[broken\n"
             "GhostNoteFilter=fifty\n"
             "MinVelocityFilter=999999999999999999999\n"
             "Tuning2=zz\n"
             "=\n"
             "Tuning4\n"
             "InputPort=\xff\xfe\x80\n";
         std::mt19937 random(7);
         for (int i = 0; i < 4096; ++i) garbage += static_cast<char>(random() & 0xFF);
         garbage += "\nGhostNoteFilter=\n";
         WriteFile(file.string(), garbage);
       },
       // A number, however large, is one: beyond the range, its end.
       127, [] {}},
      // A folder where the file should be: nothing can open it as a file,
      // not even root.
      {"a file that cannot be read", [&] { std::filesystem::create_directories(file); }, 40,
       [&] { std::filesystem::remove_all(file); }},
      // The configuration folder's place is taken by a plain file.
      {"a folder that cannot be made",
       [&] {
         std::filesystem::remove_all(folder);
         WriteFile(folder.string() + "-placeholder", "");
         std::filesystem::rename(folder.string() + "-placeholder", folder);
       },
       40, [&] { std::filesystem::remove(folder); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(file);
    c.make();
    TestReceiver receiver;
    Musician musician(std::make_unique<TestGuitar>());
    Open();
    ExpectAlive();
    EXPECT_EQ(window->Engine()->GetMinLength(), 50);
    EXPECT_EQ(window->Engine()->GetMinVelocity(), c.minVelocity);
    for (int s = 0; s < kStringCount; ++s)
      EXPECT_EQ(window->Engine()->GetTuning(s), kStandardTuning[s]) << s;
    if (c.minVelocity == 127) {
      EXPECT_EQ(window->Status(AppWindow::SLOT_TUNING_FIRST + 2), "Error: Unknown note zz.");
    }
    Choose(OutputList(), receiver.Name());  // nothing is sent before
    EXPECT_TRUE(Receives(receiver)) << "the engine converts";
    if (c.minVelocity == 127) {
      // A setting changed now is kept.
      MoveSlider(FindControl<wxSlider>(window, AppWindow::ID_MIN_VELOCITY), 64);
      long stored = -1;
      EXPECT_TRUE(Settings().Read("MinVelocityFilter", &stored));
      EXPECT_EQ(stored, 64);
    }
    CloseWindow(window);
    window = nullptr;
    c.clear();
  }
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTests(argc, argv); }
