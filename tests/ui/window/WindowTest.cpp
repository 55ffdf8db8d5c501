// The real window under a private X display, with real ports on a private
// JACK server and the real settings store in a temporary home: what the
// wire shows (the port lists, the connections, the notes' road).
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppWindow.h"
#include "Clock.h"
#include "MidiThread.h"
#include "PaintedText.h"
#include "SentNotesGrid.h"
#include "Settings.h"
#include "StringMonitorPanel.h"
#include "WorkerPass.h"
#include "support/JackServer.h"
#include "support/MidiPorts.h"
#include "support/Musician.h"
#include "support/WindowFixture.h"
#include "support/WindowHarness.h"

namespace {

using WindowTest = WindowFixture;

// ---- MIDI routing and the status line --------------------------------------

// A first start reads the first input but sends nowhere until the player
// picks an output.
TEST_F(WindowTest, FirstStartReadsTheFirstInputAndSendsNowhere) {
  TestGuitar guitar;
  TestReceiver receiver;
  Open();
  EXPECT_EQ(InputList()->GetSelection(), 1) << "after \"(none)\"";
  EXPECT_EQ(InputList()->GetStringSelection(), "Test Guitar:guitar");
  EXPECT_EQ(OutputList()->GetStringSelection(), "(none)");
  EXPECT_EQ(Stored("InputPort"), "Test Guitar:guitar");
  EXPECT_EQ(Stored("OutputPort"), "<absent>");
  EXPECT_TRUE(WaitForConnections(kEngineInput, {"Test Guitar:guitar"}));
  EXPECT_TRUE(WaitForConnections(kEngineOutput, {}));
  EXPECT_EQ(StatusLine(), "No output port chosen; nothing is sent");
  ASSERT_TRUE(ChooseListed(OutputList(), "Test Receiver:receiver"));
  EXPECT_TRUE(WaitForConnections(kEngineOutput, {"Test Receiver:receiver"}));
  EXPECT_EQ(Stored("OutputPort"), "Test Receiver:receiver");
  EXPECT_EQ(StatusLine(), "");
  // The defaults of an empty store.
  for (int s = 0; s < kStringCount; ++s) EXPECT_EQ(Entry(s)->GetValue(), kStandardTuningNames[s]);
  EXPECT_EQ(window->Engine()->GetMinLength(), 50);
  EXPECT_EQ(window->Engine()->GetMinVelocity(), 40);
  EXPECT_EQ(Readout(AppWindow::ID_MIN_LENGTH_TEXT), "50 ms");
  EXPECT_EQ(Readout(AppWindow::ID_MIN_VELOCITY_TEXT), "40");
  EXPECT_EQ(window->GetTitle(),
            wxString::Format("Fretlane - %d.%d", FRETLANE_VERSION_MAJOR, FRETLANE_VERSION_MINOR));
}

TEST_F(WindowTest, StoredPortNamesAreRestoredIgnoringCase) {
  TestGuitar a("Guitar A");
  TestGuitar b("Guitar B");
  TestReceiver receiver;
  Settings().Write("InputPort", std::string("GUITAR b:GUITAR"));
  Open();
  EXPECT_EQ(InputList()->GetStringSelection(), "Guitar B:guitar");
  EXPECT_TRUE(WaitForConnections(kEngineInput, {"Guitar B:guitar"}));
  EXPECT_EQ(Stored("InputPort"), "GUITAR b:GUITAR") << "only the user's choice is written";
}

TEST_F(WindowTest, StoredPortThatIsGoneLeavesTheFirst) {
  TestGuitar a("Guitar A");
  TestGuitar b("Guitar B");
  TestReceiver receiver;
  Settings().Write("InputPort", std::string("Unplugged:guitar"));
  Open();
  EXPECT_EQ(InputList()->GetSelection(), 1);
  EXPECT_TRUE(WaitForConnections(kEngineInput, {"Guitar A:guitar"}));
}

// With no guitar and no receiver the lists hold only "(none)": the status
// line says what is missing and what to do.
TEST_F(WindowTest, NoPortsAtAll) {
  Open();
  EXPECT_EQ(OutputList()->GetCount(), 1u);
  EXPECT_EQ(OutputList()->GetString(0), "(none)");
  EXPECT_EQ(window->Status(AppWindow::SLOT_INPUT_PORT),
            "No MIDI input port at all: connect the guitar");
  EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT),
            "No MIDI output port at all: connect the receiver, or start the game that takes the "
            "notes");
  EXPECT_EQ(StatusLine(), "No MIDI input port at all: connect the guitar (+1 more)");
  EXPECT_EQ(Stored("InputPort"), "<absent>");
  EXPECT_EQ(Stored("OutputPort"), "<absent>");
}

TEST_F(WindowTest, FailedChoiceThenWorkingChoice) {
  TestGuitar guitar;
  auto first = std::make_unique<TestReceiver>("Receiver One");
  auto second = std::make_unique<TestReceiver>("Receiver Two");
  Open();
  ASSERT_TRUE(WaitFor([&] { return OutputList()->FindString("Receiver Two:receiver") >= 0; },
                      "both receivers listed"));
  const int one = OutputList()->FindString("Receiver One:receiver");
  const int two = OutputList()->FindString("Receiver Two:receiver");
  ASSERT_GE(one, 0);
  ASSERT_GE(two, 0);
  ChooseEntry(OutputList(), one);
  EXPECT_TRUE(WaitForConnections(kEngineOutput, {"Receiver One:receiver"}));
  // A port unplugged after the list was made: its entry names no port now.
  second.reset();
  ChooseEntry(OutputList(), two);
  EXPECT_EQ(StatusLine(), "Error: Unable to open output port.");
  EXPECT_TRUE(WaitForConnections(kEngineOutput, {}));
  EXPECT_EQ(Stored("OutputPort"), "Receiver Two:receiver")
      << "the choice is stored, whatever the port did: it is waited for";
  ChooseEntry(OutputList(), one);
  EXPECT_EQ(StatusLine(), "");
  EXPECT_TRUE(WaitForConnections(kEngineOutput, {"Receiver One:receiver"}));
}

TEST_F(WindowTest, ClosingWhilePlayingWaitsForTheWorker) {
  TestReceiver receiver;
  Remember(receiver);
  Musician musician(std::make_unique<TestGuitar>(), 2);
  Open();
  window->Engine()->SetMinLength(0);
  ASSERT_TRUE(WaitFor([&] { return receiver.Count() >= 20; }, "20 messages at the receiver"));
  window->Close(true);
  // The window is deleted only when the toolkit is next idle; its engine
  // has been stopped, joined and deleted by then.
  EXPECT_EQ(window->Engine(), nullptr) << "Close returned before the worker ended";
  window = nullptr;
  EXPECT_TRUE(WaitFor([] { return wxTopLevelWindows.empty(); }, "the closed window destroyed"));
}

// ---- The keyboard -----------------------------------------------------------

// A port list is used with the keyboard alone: the arrows choose another
// port with the list closed; Space opens it, the arrows move through it,
// Enter chooses and Escape closes it, leaving the window open.
TEST_F(WindowTest, APortListIsUsedWithTheKeyboard) {
  TestGuitar a("Guitar A");
  TestGuitar b("Guitar B");
  TestReceiver receiver;
  Remember(receiver);
  Open();
  PortList* list = InputList();
  ASSERT_EQ(list->GetStringSelection(), "Guitar A:guitar");
  ASSERT_EQ(list->GetString(2), "Guitar B:guitar");
  wxUIActionSimulator keys;
  Entry(0)->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return HoldsFocus(Entry(0)); }, "the focus in the first entry"));
  keys.Char('i', wxMOD_ALT);
  ASSERT_TRUE(WaitFor([&] { return HoldsFocus(list); }, "the focus on the input list"));

  keys.Char(WXK_DOWN);
  EXPECT_TRUE(WaitForValue([&] { return list->GetStringSelection(); }, wxString("Guitar B:guitar"),
                           "Down to choose the next port"));
  EXPECT_TRUE(WaitForConnections(kEngineInput, {"Guitar B:guitar"}));
  EXPECT_EQ(Stored("InputPort"), "Guitar B:guitar");
  keys.Char(WXK_UP);
  EXPECT_TRUE(WaitForValue([&] { return list->GetStringSelection(); }, wxString("Guitar A:guitar"),
                           "Up to choose the one before"));
  EXPECT_TRUE(WaitForConnections(kEngineInput, {"Guitar A:guitar"}));

  keys.Char(WXK_SPACE);
  ASSERT_TRUE(WaitFor([&] { return list->IsPopupShown(); }, "Space to open the list"));
  keys.Char(WXK_DOWN);
  keys.Char(WXK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return !list->IsPopupShown(); }, "Enter to close the list"));
  EXPECT_TRUE(WaitForValue([&] { return list->GetStringSelection(); }, wxString("Guitar B:guitar"),
                           "Enter to choose the entry moved to"));
  EXPECT_TRUE(WaitForConnections(kEngineInput, {"Guitar B:guitar"}));
  EXPECT_EQ(Stored("InputPort"), "Guitar B:guitar");

  keys.Char(WXK_DOWN, wxMOD_ALT);
  ASSERT_TRUE(WaitFor([&] { return list->IsPopupShown(); }, "Alt+Down to open the list"));
  keys.Char(WXK_UP);
  keys.Char(WXK_ESCAPE);
  EXPECT_TRUE(WaitFor([&] { return !list->IsPopupShown(); }, "Escape to close the list"));
  EXPECT_TRUE(HoldsFor([&] { return window->IsShown(); }, "the window still open", 0.2));
  EXPECT_EQ(list->GetStringSelection(), "Guitar B:guitar") << "nothing chosen by Escape";
  EXPECT_TRUE(HoldsFocus(list));
}

// ---- Note filter ------------------------------------------------------------

TEST_F(WindowTest, StoredLengthBeyondTheSliderDelaysAsTheSliderShows) {
  Settings().Write("GhostNoteFilter", 500L);
  TestGuitar guitar;
  TestReceiver receiver;
  Remember(receiver);
  Open();
  EXPECT_EQ(Slider(AppWindow::ID_MIN_LENGTH)->GetValue(), 200);
  EXPECT_EQ(window->Engine()->GetMinLength(), 200);
  ASSERT_TRUE(WaitForPeersConnected(guitar, receiver));
  guitar.NoteOn(2, 60, 100);
  ASSERT_TRUE(WaitFor([&] { return receiver.Count() >= 2; }, "the note's two messages"));
  // The note's time is the frame it went out at: on a loaded machine the
  // guitar's cycle may run well after that frame's time.
  const double played = guitar.LastSentTime();
  EXPECT_GE(receiver.Messages()[0].time - played, 0.2)
      << "sent at " << played << " s, out at " << receiver.Messages()[0].time << " s";
  EXPECT_LT(receiver.Messages()[0].time - played, 0.5) << "not the stored 500 ms";
}

// ---- The strings: channels, presets, sensitivity, the monitor ---------------

// Every fate a note can meet, as the monitor under the tuning shows it.
TEST_F(WindowTest, TheMonitorShowsWhatBecameOfEachNote) {
  TestGuitar guitar;
  TestReceiver receiver;
  Remember(receiver);
  Open();
  ASSERT_TRUE(WaitForPeersConnected(guitar, receiver));
  StringMonitorPanel* monitor = window->Monitor();
  EXPECT_TRUE(monitor->Asleep() && !window->FrameDue()) << "nothing runs before anything is played";
  for (int s = 0; s < kStringCount; ++s) EXPECT_EQ(LastNote(s), "") << s;

  guitar.NoteOn(1, 69, 100);  // string 1, fret 5, held past the delay
  guitar.NoteOn(2, 61, 30);   // string 2, too soft for 40
  guitar.NoteOn(3, 57, 100);  // string 3, released within the delay
  guitar.NoteOff(3, 57);
  guitar.NoteOn(6, 39, 100);  // below string 6's open e1
  guitar.NoteOn(5, 70, 100);  // string 5, fret 25
  const struct {
    int string;
    const char* shown;
  } expected[] = {{0, "a3\nfret 5"},
                  {1, "c#3\ntoo soft 30"},
                  {2, "a2\ntoo short"},
                  {5, "d#1\nbelow open"},
                  {4, "a#3\nabove 24"}};
  for (const auto& e : expected)
    EXPECT_TRUE(WaitForValue([&] { return LastNote(e.string); }, wxString(e.shown),
                             "the monitor to show the note's fate"));
  EXPECT_EQ(LastNote(3), "") << "string 4 was not played";
  auto light = [&](int string) {
    return FindControl<PaintedText>(window, AppWindow::ID_LIGHT_FIRST + string);
  };
  const wxColour unlit = light(3)->Colour();
  EXPECT_TRUE(
      WaitFor([&] { return monitor->Asleep() && !window->FrameDue(); }, "the lights to go out"));
  for (int s = 0; s < kStringCount; ++s)
    EXPECT_EQ(light(s)->Colour(), unlit) << "light " << s << " still lit";

  // A flood on a channel that is not a string: one message, and the monitor
  // falls asleep again once it stops. It goes out over four cycles at the
  // least: a cycle a loaded machine runs late can lose all it carried.
  for (int part = 0; part < 4; ++part) {
    const double before = guitar.LastSentTime();
    for (int i = 0; i < 50; ++i) guitar.NoteOn(9, 60, 100);
    ASSERT_TRUE(WaitFor([&] { return guitar.LastSentTime() != before; },
                        "the guitar to send a part of the flood"));
  }
  EXPECT_TRUE(WaitForValue([&] { return StatusLine(); },
                           wxString("Notes on channel 9, which is not a string."),
                           "the status line to tell of channel 9"));
  EXPECT_EQ(receiver.Count(), 2u + 2u) << "string 1 played; strings 2 and 3 back to open";
  EXPECT_TRUE(WaitFor([&] { return monitor->Asleep() && !window->FrameDue(); },
                      "the monitor to fall asleep"));
  guitar.NoteOn(1, 64, 100);
  EXPECT_TRUE(WaitForValue([&] { return StatusLine(); }, wxString(),
                           "a note sent on a string to clear the word about channel 9"));
}

// A guitar on channels 11 to 16 plays nothing until the first channel is
// set to 11, and is then told how to set it; then channel 1 is not a string.
TEST_F(WindowTest, AGuitarOnChannels11To16PlaysWithFirstChannel11) {
  TestGuitar guitar;
  TestReceiver receiver;
  Remember(receiver);
  Open();
  ASSERT_TRUE(WaitForPeersConnected(guitar, receiver));
  EXPECT_EQ(FirstChannel()->GetValue(), 1);
  guitar.NoteOn(16, 40, 100);
  guitar.NoteOn(12, 59, 100);
  EXPECT_TRUE(WaitForValue(
      [&] { return StatusLine(); },
      wxString::FromUTF8(
          "Channel 12 is not a string; notes on channels 11\u201316: set the first channel to 11."),
      "the hint to set the first channel"));
  EXPECT_EQ(receiver.Count(), 0u);

  FirstChannel()->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return FirstChannel()->HasFocus(); }, "the focus on the channel"));
  wxUIActionSimulator keys;
  for (int i = 0; i < 10; ++i) {
    keys.Char(WXK_UP);
    ASSERT_TRUE(WaitForValue([&] { return window->Engine()->GetFirstChannel(); }, 2 + i,
                             "the engine to take each step"));
  }
  keys.Char(WXK_UP);  // 11 is the end
  EXPECT_EQ(FirstChannel()->GetValue(), 11);
  EXPECT_EQ(StoredNumber("FirstChannel"), 11);
  EXPECT_EQ(StatusLine(), "") << "the word about other channels is gone with the change";

  guitar.NoteOn(16, 40, 100);  // string 6 open
  ASSERT_TRUE(WaitFor([&] { return receiver.Count() >= 2; }, "string 6's two messages"));
  EXPECT_EQ(receiver.HexMessages(),
            (std::vector<std::string>{"F0 08 40 0A 01 06 28 F7", "F0 08 40 0A 05 06 6E F7"}));
  EXPECT_TRUE(WaitForValue([&] { return LastNote(5); }, wxString("e1\nfret 0"), "string 6 sent"));
  guitar.NoteOn(1, 69, 100);
  EXPECT_TRUE(WaitForValue([&] { return StatusLine(); },
                           wxString("Notes on channel 1, which is not a string."),
                           "channel 1 told as no string"));
  EXPECT_EQ(receiver.Count(), 2u);

  Restart();
  EXPECT_EQ(FirstChannel()->GetValue(), 11);
  EXPECT_EQ(window->Engine()->GetFirstChannel(), 11);
}

// A string's own minimum velocity holds back its soft notes while the other
// strings follow the slider; emptied, the string follows the slider again.
TEST_F(WindowTest, EachStringHasItsOwnMinimumVelocity) {
  TestGuitar guitar;
  TestReceiver receiver;
  Remember(receiver);
  Open();
  ASSERT_TRUE(WaitForPeersConnected(guitar, receiver));
  TypeInto(VelocityEntry(1), "90");
  EXPECT_EQ(window->Engine()->GetStringMinVelocity(1), 90);
  EXPECT_EQ(StoredNumber("MinVelocity1"), 90);
  guitar.NoteOn(2, 61, 80);  // string 2: too soft for its own 90
  guitar.NoteOn(3, 57, 80);  // string 3 follows the common 40
  EXPECT_TRUE(
      WaitForValue([&] { return LastNote(1); }, wxString("c#3\ntoo soft 80"), "string 2 too soft"));
  EXPECT_TRUE(WaitForValue([&] { return LastNote(2); }, wxString("a2\nfret 2"), "string 3 sent"));

  TypeInto(VelocityEntry(1), "");
  EXPECT_EQ(window->Engine()->GetStringMinVelocity(1), kFollowMinVelocity);
  EXPECT_EQ(StoredNumber("MinVelocity1"), kFollowMinVelocity);
  guitar.NoteOn(2, 62, 80);
  EXPECT_TRUE(WaitForValue([&] { return LastNote(1); }, wxString("d3\nfret 3"), "string 2 sent"));

  TypeInto(VelocityEntry(4), "7");
  Restart();
  EXPECT_EQ(VelocityEntry(4)->GetValue(), "7");
  EXPECT_EQ(window->Engine()->GetStringMinVelocity(4), 7);
  EXPECT_EQ(VelocityEntry(1)->GetValue(), "");
}

// The low string typed as E2 is an octave too high: its open string arrives
// an octave below, and the status line says so.
TEST_F(WindowTest, AStringTypedAnOctaveTooHighIsTold) {
  TestGuitar guitar;
  TestReceiver receiver;
  Remember(receiver);
  Open();
  ASSERT_TRUE(WaitForPeersConnected(guitar, receiver));
  TypeInto(Entry(5), "E2");
  guitar.NoteOn(6, 40, 100);
  EXPECT_TRUE(WaitForValue([&] { return LastNote(5); }, wxString("e1\nbelow open"),
                           "the open string below the tuning"));
  EXPECT_EQ(StatusLine(),
            "String 6 (tuned E2): notes arrive an octave below it: tuning an octave too high.");
  TypeInto(Entry(5), "e1");
  EXPECT_EQ(StatusLine(), "") << "a new tuning clears it";
  guitar.NoteOn(6, 40, 100);
  EXPECT_TRUE(WaitForValue([&] { return LastNote(5); }, wxString("e1\nfret 0"), "now played"));
}

// ---- Sent notes -------------------------------------------------------------

TEST_F(WindowTest, PlayedChordAppearsInTheGrid) {
  TestGuitar guitar;
  TestReceiver receiver;
  Remember(receiver);
  Open();
  ASSERT_TRUE(WaitForPeersConnected(guitar, receiver));
  guitar.NoteOn(6, 40, 100);  // string 6 open
  guitar.NoteOn(5, 47, 100);  // string 5, fret 2
  guitar.NoteOn(4, 52, 100);  // string 4, fret 2
  ASSERT_TRUE(WaitFor([&] { return !window->SentText(25, 5).empty(); },
                      "the chord in the grid's last column"));
  EXPECT_EQ(Column(25), "[][][][2][2][0]");
  EXPECT_EQ(Column(24), "[][][][][][]");
}

// ---- Everything again after a restart ---------------------------------------

TEST_F(WindowTest, RestartShowsTheSameChoices) {
  TestGuitar a("Guitar A");
  TestGuitar b("Guitar B");
  TestReceiver receiver;
  Remember(receiver);
  Open();
  ASSERT_TRUE(ChooseListed(InputList(), "Guitar B:guitar"));
  Entry(5)->SetValue("d1");
  Entry(0)->SetValue("E3");
  MoveSlider(Slider(AppWindow::ID_MIN_LENGTH), 120);
  MoveSlider(Slider(AppWindow::ID_MIN_VELOCITY), 64);

  Restart();
  EXPECT_EQ(InputList()->GetStringSelection(), "Guitar B:guitar");
  EXPECT_TRUE(WaitForConnections(kEngineInput, {"Guitar B:guitar"}));
  EXPECT_EQ(Entry(5)->GetValue(), "d1");
  EXPECT_EQ(Entry(0)->GetValue(), "E3");
  EXPECT_EQ(window->Engine()->GetTuning(5), 38);
  EXPECT_EQ(Slider(AppWindow::ID_MIN_LENGTH)->GetValue(), 120);
  EXPECT_EQ(Readout(AppWindow::ID_MIN_LENGTH_TEXT), "120 ms");
  EXPECT_EQ(window->Engine()->GetMinLength(), 120);
  EXPECT_EQ(Slider(AppWindow::ID_MIN_VELOCITY)->GetValue(), 64);
  EXPECT_EQ(window->Engine()->GetMinVelocity(), 64);
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTests(argc, argv); }
