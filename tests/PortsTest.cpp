// Ports that come and go under the running window: the lists follow them,
// the remembered ports connect by themselves when they appear, a port that
// goes away is reported and waited for. The real window under a private X
// display, real ports on a private JACK server, the real store in a
// temporary home.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "AppWindow.h"
#include "MidiThread.h"
#include "Settings.h"
#include "support/JackServer.h"
#include "support/MidiPorts.h"
#include "support/WindowFixture.h"
#include "support/WindowHarness.h"

namespace {

class PortsTest : public WindowFixture {
 protected:
  wxComboBox* List(bool input) const {
    return FindControl<wxComboBox>(window,
                                   input ? AppWindow::ID_INPUT_PORT : AppWindow::ID_OUTPUT_PORT);
  }
  std::vector<std::string> Listed(bool input) const {
    std::vector<std::string> names;
    for (const wxString& name : List(input)->GetStrings()) names.push_back(name.utf8_string());
    return names;
  }
  static wxString Stored(const char* key) {
    wxString value = "<absent>";
    Settings().Read(key, &value);
    return value;
  }
  static bool Lists(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
};

TEST_F(PortsTest, APortCreatedAfterStartAppearsAndTheStoredOneConnects) {
  Settings().Write("InputPort", wxString("Late Guitar:guitar"));
  TestReceiver receiver;
  TestGuitar other("Other Guitar");
  Open();
  EXPECT_TRUE(WaitForConnections(kEngineInput, {"Other Guitar:guitar"}))
      << "the first port while the remembered one is not there";
  EXPECT_EQ(Stored("InputPort"), "Late Guitar:guitar") << "and the remembered name stays";

  TestGuitar late("Late Guitar");
  ASSERT_TRUE(
      WaitFor([&] { return Lists(Listed(true), "Late Guitar:guitar"); }, "Late Guitar listed"));
  ASSERT_TRUE(WaitForConnections(kEngineInput, {"Late Guitar:guitar"}));
  EXPECT_EQ(List(true)->GetValue(), "Late Guitar:guitar");
  EXPECT_EQ(window->Status(AppWindow::SLOT_INPUT_PORT), "");
  EXPECT_TRUE(NoteArrives(late, receiver));
}

TEST_F(PortsTest, TheReceiverGoesAndComesBackWithNoUserAction) {
  TestGuitar guitar;
  TestReceiver spare("Spare Receiver");
  auto receiver = std::make_unique<TestReceiver>("Game");
  Settings().Write("OutputPort", wxString("Game:receiver"));
  Open();
  ASSERT_TRUE(NoteArrives(guitar, *receiver));

  receiver.reset();
  ASSERT_TRUE(WaitFor([&] { return !Lists(Listed(false), "Game:receiver"); },
                      "Game:receiver gone from the list"));
  EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT),
            "Output port 'Game:receiver' is gone; waiting for it");
  EXPECT_EQ(List(false)->GetValue(), "") << "no other port is chosen in its place";
  EXPECT_TRUE(WaitForConnections(kEngineOutput, {}));
  // Played now, the note is converted and shown (string 2, fret 1), and
  // sent nowhere.
  guitar.NoteOn(2, 60, 100);
  ASSERT_TRUE(WaitFor([&] { return window->Cell(25, 1)->GetLabel() == "1"; },
                      "the chord played with no receiver shown in the grid"));
  EXPECT_TRUE(
      HoldsFor([&] { return spare.Count() == 0; }, "nothing reaches the spare receiver", 0.1));

  receiver = std::make_unique<TestReceiver>("Game");
  ASSERT_TRUE(WaitForConnections(kEngineOutput, {"Game:receiver"}));
  EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT), "");
  EXPECT_EQ(List(false)->GetValue(), "Game:receiver");
  EXPECT_TRUE(NoteArrives(guitar, *receiver));
  EXPECT_EQ(Stored("OutputPort"), "Game:receiver");
}

TEST_F(PortsTest, StartingWithTheRememberedReceiverMissingKeepsItsName) {
  Settings().Write("OutputPort", wxString("Game:receiver"));
  TestGuitar guitar;
  TestReceiver other("Synth");
  Open();
  EXPECT_EQ(Stored("OutputPort"), "Game:receiver");
  CloseWindow(window);
  window = nullptr;
  EXPECT_EQ(Stored("OutputPort"), "Game:receiver") << "kept through a restart";

  TestReceiver game("Game");
  Open();
  EXPECT_TRUE(WaitForConnections(kEngineOutput, {"Game:receiver"}));
  EXPECT_TRUE(NoteArrives(guitar, game));
}

TEST_F(PortsTest, OwnPortsAreNeverListed) {
  TestGuitar guitar;
  TestReceiver receiver;
  Open();
  ASSERT_TRUE(WaitForConnections(kEngineOutput, {"Test Receiver:receiver"}));
  // Both of our ports exist; a port that comes now shows that the lists
  // have been looked at again since.
  TestReceiver late("Late Receiver");
  ASSERT_TRUE(WaitFor([&] { return Lists(Listed(false), "Late Receiver:receiver"); },
                      "Late Receiver listed"));
  for (bool input : {true, false}) {
    for (const std::string& name : Listed(input)) {
      EXPECT_EQ(name.find("Fretlane"), std::string::npos) << name;
    }
  }
  EXPECT_EQ(Listed(true), std::vector<std::string>{"Test Guitar:guitar"});
  std::vector<std::string> outputs = Listed(false);
  std::sort(outputs.begin(), outputs.end());
  EXPECT_EQ(outputs,
            (std::vector<std::string>{"Late Receiver:receiver", "Test Receiver:receiver"}));
}

// A peer that took our client's name first is listed, and ours (renamed by
// the server) are still not.
TEST_F(PortsTest, APeerWithOurClientNameIsListed) {
  TestGuitar guitar;
  TestReceiver peer("Fretlane");
  Open();
  // The server names our client "Fretlane-01".
  ASSERT_TRUE(WaitForConnections("Fretlane-01:output", {"Fretlane:receiver"}));
  // A port that comes now shows that the lists have been looked at again
  // since both of our ports exist.
  TestGuitar late("Late Guitar");
  ASSERT_TRUE(
      WaitFor([&] { return Lists(Listed(true), "Late Guitar:guitar"); }, "Late Guitar listed"));
  EXPECT_EQ(Listed(false), std::vector<std::string>{"Fretlane:receiver"});
  EXPECT_TRUE(NoteArrives(guitar, peer));
}

// Patchbays see one client of ours with its two ports, whatever comes and
// goes around it.
TEST_F(PortsTest, OneClientWithTwoPortsThatStay) {
  TestGuitar guitar;
  auto receiver = std::make_unique<TestReceiver>("Game");
  Open();
  const std::vector<std::string> ours{kEngineInput, kEngineOutput};
  EXPECT_EQ(JackPorts("^Fretlane"), ours);
  receiver.reset();
  ASSERT_TRUE(WaitFor([&] { return !Lists(Listed(false), "Game:receiver"); }, "Game gone"));
  EXPECT_EQ(JackPorts("^Fretlane"), ours);
  receiver = std::make_unique<TestReceiver>("Game");
  ASSERT_TRUE(WaitForConnections(kEngineOutput, {"Game:receiver"}));
  EXPECT_EQ(JackPorts("^Fretlane"), ours);
  EXPECT_TRUE(NoteArrives(guitar, *receiver));
}

// Word of dropped notes comes from the worker's thread and stays on the
// status line.
TEST_F(PortsTest, DroppedNotesAreToldOnTheStatusLine) {
  TestGuitar guitar;
  TestReceiver receiver;
  Open();
  std::thread([this] { window->OnNotesDropped(37); }).join();
  ASSERT_TRUE(WaitFor([&] { return !window->Status(AppWindow::SLOT_NOTES_DROPPED).empty(); },
                      "the drops on the status line"));
  EXPECT_EQ(window->Status(AppWindow::SLOT_NOTES_DROPPED),
            "37 notes dropped: they came faster than they could be handled");
  EXPECT_TRUE(NoteArrives(guitar, receiver));
}

TEST_F(PortsTest, AnExactNameIsPreferredToOneDifferingInCase) {
  TestGuitar guitar;
  TestReceiver lower("testreceiver");
  TestReceiver exact("TestReceiver");
  Settings().Write("OutputPort", wxString("TestReceiver:receiver"));
  Open();
  EXPECT_TRUE(WaitForConnections(kEngineOutput, {"TestReceiver:receiver"}));
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTests(argc, argv); }
