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

TEST_F(FaultTest, ReceiverUnpluggedWhilePlayingThenAnotherChosen) {
  auto receiver = std::make_unique<TestReceiver>("Test Receiver");
  TestReceiver spare("Spare Receiver");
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
  EXPECT_TRUE(HoldsFor([&] { return Alive() && spare.Count() == 0; },
                       "the window and engine up, nothing sent to the spare receiver", 0.5));
  ExpectAlive();

  Choose(OutputList(), spare.Name());
  EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT), "");
  EXPECT_TRUE(WaitForConnections(ProgramPort(false), {spare.Name()}));
  EXPECT_TRUE(Receives(spare)) << "the engine converts again";
  ExpectAlive();
}

TEST_F(FaultTest, ReceiverUnpluggedWhilePlayingThenPluggedBackAndChosen) {
  auto receiver = std::make_unique<TestReceiver>("Test Receiver");
  TestReceiver other("Other Receiver");
  auto guitar = std::make_unique<TestGuitar>();
  Remember(*guitar);
  Remember(*receiver);
  Musician musician(std::move(guitar));
  Open();
  const std::string output = ProgramPort(false);
  ASSERT_TRUE(Receives(*receiver));
  receiver.reset();
  EXPECT_TRUE(WaitForConnections(output, {}));
  ExpectAlive();

  // Plugged back under the same name: the entry the list already has.
  receiver = std::make_unique<TestReceiver>("Test Receiver");
  Choose(OutputList(), receiver->Name());
  EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT), "");
  EXPECT_TRUE(WaitForConnections(ProgramPort(false), {receiver->Name()}));
  EXPECT_TRUE(Receives(*receiver));
  EXPECT_EQ(other.Count(), 0u);
}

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

TEST_F(FaultTest, GarbageSettingsStartWithTheDefaults) {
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
  WriteFile(Settings::FilePath(), garbage);

  TestReceiver receiver;
  Musician musician(std::make_unique<TestGuitar>());
  Open();
  ExpectAlive();
  EXPECT_EQ(window->Engine()->GetMinLength(), 50);
  // A number, however large, is one: beyond the range, its end.
  EXPECT_EQ(window->Engine()->GetMinVelocity(), 127);
  for (int s = 0; s < kStringCount; ++s)
    EXPECT_EQ(window->Engine()->GetTuning(s), kStandardTuning[s]) << s;
  EXPECT_EQ(window->Status(AppWindow::SLOT_TUNING_FIRST + 2), "Error: Unknown note zz.");
  Choose(OutputList(), receiver.Name());  // nothing is sent before
  EXPECT_TRUE(Receives(receiver)) << "the engine converts";

  // A setting changed now is kept.
  MoveSlider(FindControl<wxSlider>(window, AppWindow::ID_MIN_VELOCITY), 64);
  long stored = -1;
  EXPECT_TRUE(Settings().Read("MinVelocityFilter", &stored));
  EXPECT_EQ(stored, 64);
}

TEST_F(FaultTest, SettingsFileThatCannotBeReadStartsWithTheDefaults) {
  // A folder where the file should be: nothing can open it as a file, not
  // even root.
  std::filesystem::create_directories(Settings::FilePath());
  TestReceiver receiver;
  Musician musician(std::make_unique<TestGuitar>());
  Open();
  ExpectAlive();
  EXPECT_EQ(window->Engine()->GetMinLength(), 50);
  EXPECT_EQ(window->Engine()->GetMinVelocity(), 40);
  EXPECT_EQ(window->Engine()->GetTuning(0), 64);
  Choose(OutputList(), receiver.Name());  // nothing is sent before
  EXPECT_TRUE(Receives(receiver)) << "the engine converts";
  CloseWindow(window);
  window = nullptr;
  std::filesystem::remove_all(Settings::FilePath());
}

TEST_F(FaultTest, SettingsFolderThatCannotBeCreatedStartsWithTheDefaults) {
  // The configuration folder's place is taken by a plain file.
  const std::filesystem::path folder = std::filesystem::path(Settings::FilePath()).parent_path();
  std::filesystem::remove_all(folder);
  WriteFile(folder.string() + "-placeholder", "");
  std::filesystem::rename(folder.string() + "-placeholder", folder);
  TestReceiver receiver;
  Musician musician(std::make_unique<TestGuitar>());
  Open();
  ExpectAlive();
  EXPECT_EQ(window->Engine()->GetMinLength(), 50);
  Choose(OutputList(), receiver.Name());  // nothing is sent before
  EXPECT_TRUE(Receives(receiver)) << "the engine converts";
  CloseWindow(window);
  window = nullptr;
  std::filesystem::remove(folder);
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTests(argc, argv); }
