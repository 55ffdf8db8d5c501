// The real window under a private X display, with real ports on a private
// JACK server and the real settings store in a temporary home.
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

std::string g_self;  // this program, for the tests that run it again

class WindowTest : public WindowFixture {
 protected:
  long StoredNumber(const char* key) const {
    long value = -1;
    Settings().Read(key, &value);
    return value;
  }
  wxTextCtrl* Entry(int string) const {
    return FindControl<wxTextCtrl>(window, AppWindow::ID_TUNING_FIRST + string);
  }
  wxTextCtrl* VelocityEntry(int string) const {
    return FindControl<wxTextCtrl>(window, AppWindow::ID_STRING_VELOCITY_FIRST + string);
  }
  wxString LastNote(int string) const {
    return FindControl<PaintedText>(window, AppWindow::ID_MONITOR_FIRST + string)->GetLabel();
  }
  wxChoice* Preset() const { return FindControl<wxChoice>(window, AppWindow::ID_TUNING_PRESET); }
  wxSpinCtrl* FirstChannel() const {
    return FindControl<wxSpinCtrl>(window, AppWindow::ID_FIRST_CHANNEL);
  }
  // Types `text` into an entry as the player does, over what it held.
  void TypeInto(wxTextCtrl* entry, const wxString& text) {
    entry->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return entry->HasFocus(); }, "the focus in the entry"));
    entry->SelectAll();
    wxUIActionSimulator keys;
    keys.Char(WXK_DELETE);
    ASSERT_TRUE(WaitFor([&] { return entry->GetValue().empty(); }, "the entry emptied"));
    if (!text.empty()) keys.Text(text.utf8_str());
    ASSERT_TRUE(WaitFor([&] { return entry->GetValue() == text; }, "the entry showing the text"));
  }
};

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

TEST_F(WindowTest, StoreSurvivesAKillRightAfterTheWrite) {
  const std::string command = g_self + " --write-and-die GhostNoteFilter 123";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) != 0) << "the writer was not killed";
  EXPECT_EQ(StoredNumber("GhostNoteFilter"), 123);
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

// ---- Guitar tuning ----------------------------------------------------------

TEST_F(WindowTest, TypingAppliesAndStoresEveryValidName) {
  TestGuitar guitar;
  TestReceiver receiver;
  Remember(receiver);
  Open();
  wxTextCtrl* entry = Entry(0);
  entry->SetFocus();
  entry->SelectAll();
  ASSERT_TRUE(WaitFor([&] { return entry->HasFocus(); }, "the focus in the entry"));

  wxUIActionSimulator keys;
  keys.Char(WXK_BACK);
  ASSERT_TRUE(WaitFor([&] { return entry->GetValue().empty(); }, "the entry emptied"));
  EXPECT_EQ(window->Engine()->GetTuning(0), 64) << "emptying keeps the last tuning";
  EXPECT_EQ(Stored("Tuning0"), "e3");

  keys.Char('h');
  ASSERT_TRUE(WaitFor([&] { return entry->GetValue() == "h"; }, "the entry showing h"));
  EXPECT_EQ(StatusLine(), "Error: Unknown note h.");
  keys.Char(WXK_BACK);
  ASSERT_TRUE(WaitFor([&] { return entry->GetValue().empty(); }, "the entry emptied"));
  EXPECT_EQ(StatusLine(), "") << "an emptied entry clears its error";

  keys.Char('e');
  ASSERT_TRUE(WaitFor([&] { return entry->GetValue() == "e"; }, "the entry showing e"));
  EXPECT_EQ(window->Engine()->GetTuning(0), 28);
  EXPECT_EQ(Stored("Tuning0"), "e");
  keys.Char('2');
  ASSERT_TRUE(WaitFor([&] { return entry->GetValue() == "e2"; }, "the entry showing e2"));
  EXPECT_EQ(window->Engine()->GetTuning(0), 52);
  EXPECT_EQ(Stored("Tuning0"), "e2");
  keys.Char('x');
  ASSERT_TRUE(WaitFor([&] { return entry->GetValue() == "e2x"; }, "the entry showing e2x"));
  EXPECT_EQ(StatusLine(), "Error: Unknown note e2x.");
  EXPECT_EQ(window->Engine()->GetTuning(0), 52);
  EXPECT_EQ(Stored("Tuning0"), "e2");

  entry->SelectAll();
  keys.Char(WXK_DELETE);
  ASSERT_TRUE(WaitFor([&] { return entry->GetValue().empty(); }, "the entry emptied"));
  EXPECT_EQ(window->Engine()->GetTuning(0), 52);
  EXPECT_EQ(StatusLine(), "");
}

TEST_F(WindowTest, TwoEntriesInErrorShowTheLowerIdWithACount) {
  TestGuitar guitar;
  TestReceiver receiver;
  Remember(receiver);
  Open();
  Entry(4)->SetValue("x1");
  Entry(1)->SetValue("EB2");
  EXPECT_EQ(StatusLine(), "Error: Unknown note EB2. (+1 more)");
  Entry(1)->SetValue("eb2");
  EXPECT_EQ(StatusLine(), "Error: Unknown note x1.");
  EXPECT_EQ(window->Engine()->GetTuning(1), 51);
  EXPECT_EQ(window->Engine()->GetTuning(4), 45) << "the invalid name changed nothing";
  EXPECT_EQ(Stored("Tuning4"), "a1");
}

TEST_F(WindowTest, StoredNameThatDoesNotParseShowsFromStartUp) {
  Settings().Write("Tuning3", std::string("q7"));
  Settings().Write("Tuning5", std::string("d1"));
  TestGuitar guitar;
  TestReceiver receiver;
  Remember(receiver);
  Open();
  EXPECT_EQ(Entry(3)->GetValue(), "q7");
  EXPECT_EQ(StatusLine(), "Error: Unknown note q7.");
  EXPECT_EQ(window->Engine()->GetTuning(3), 50) << "standard tuning stays";
  EXPECT_EQ(window->Engine()->GetTuning(5), 38);
}

// Whatever the status line cannot show (a message too long for it, the
// messages behind "(+n more)") the player reads by hovering over it or by
// clicking it.
TEST_F(WindowTest, EveryStatusMessageCanBeRead) {
  TestGuitar guitar;
  TestReceiver receiver;
  Open();
  const wxString longName = "x" + wxString('y', 300);
  for (int s = 0; s < kStringCount; ++s) Entry(s)->SetValue(s == 0 ? longName : "q7");
  std::vector<wxString> messages;
  for (int slot = 0; slot < AppWindow::kStatusSlots; ++slot) {
    if (!window->Status(slot).empty()) messages.push_back(window->Status(slot));
  }
  ASSERT_EQ(messages.size(), 7u) << "no output chosen, and six names that are not notes";
  EXPECT_EQ(StatusLine(), "No output port chosen; nothing is sent (+6 more)");

  auto* bar = dynamic_cast<wxStatusBar*>(window->FindWindow("statusBar"));
  const wxString tip = bar->GetToolTipText();
  for (const wxString& message : messages) EXPECT_TRUE(tip.Contains(message)) << message;

  wxUIActionSimulator mouse;
  mouse.MouseMove(bar->ClientToScreen(wxPoint(20, bar->GetClientSize().y / 2)));
  mouse.MouseClick();
  std::vector<std::string> shown;
  ASSERT_TRUE(WaitFor([&] { return !(shown = TakeDialogs()).empty(); }, "a click to list them"));
  ASSERT_EQ(shown.size(), 1u);
  for (const wxString& message : messages) {
    EXPECT_NE(shown[0].find(message.utf8_string()), std::string::npos) << message;
  }

  // The long message alone: cut with an ellipsis, whole on hovering.
  ASSERT_TRUE(ChooseListed(OutputList(), "Test Receiver:receiver"));
  for (int s = 1; s < kStringCount; ++s) Entry(s)->SetValue(kStandardTuningNames[s]);
  EXPECT_EQ(StatusLine(), "Error: Unknown note " + longName + ".");
  EXPECT_TRUE(WaitFor([&] { return bar->GetField(0).IsEllipsized(); }, "the line cut short"));
  EXPECT_EQ(bar->GetToolTipText(), StatusLine());
  Entry(0)->SetValue(kStandardTuningNames[0]);
  EXPECT_EQ(StatusLine(), "");
  EXPECT_EQ(bar->GetToolTip(), nullptr) << "no tooltip without a message";
}

// ---- The keyboard -----------------------------------------------------------

// Each label's underlined letter takes the focus to its control, and Tab
// passes over the read-only readouts and takes one stop per port list.
TEST_F(WindowTest, LabelsHaveMnemonicsAndTabStopsOncePerControl) {
  TestGuitar guitar;
  TestReceiver receiver;
  Remember(receiver);
  Open();
  wxUIActionSimulator keys;
  struct Mnemonic {
    int key;
    int id;
  };
  for (const Mnemonic& m :
       {Mnemonic{'l', AppWindow::ID_MIN_LENGTH}, Mnemonic{'v', AppWindow::ID_MIN_VELOCITY},
        Mnemonic{'i', AppWindow::ID_INPUT_PORT}, Mnemonic{'o', AppWindow::ID_OUTPUT_PORT}}) {
    wxWindow* control = window->FindWindow(m.id);
    Entry(0)->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return HoldsFocus(Entry(0)); }, "the focus in the first entry"));
    keys.Char(m.key, wxMOD_ALT);
    EXPECT_TRUE(WaitFor([&] { return HoldsFocus(control); },
                        std::string("the focus moved by Alt+") + static_cast<char>(m.key)));
  }

  Slider(AppWindow::ID_MIN_LENGTH)->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return Slider(AppWindow::ID_MIN_LENGTH)->HasFocus(); },
                      "the focus on the length slider"));
  keys.Char(WXK_TAB);
  EXPECT_TRUE(WaitFor([&] { return !Slider(AppWindow::ID_MIN_LENGTH)->HasFocus(); },
                      "Tab to move the focus"));
  EXPECT_TRUE(Slider(AppWindow::ID_MIN_VELOCITY)->HasFocus()) << "Tab went to the readout";

  // Each port list is one stop: Tab goes from the MIDI system to the input
  // list, to the output list, then on to the tuning's preset.
  const struct {
    int id;
    const char* name;
  } stops[] = {{AppWindow::ID_MIDI_SYSTEM, "the MIDI system"},
               {AppWindow::ID_INPUT_PORT, "the input list"},
               {AppWindow::ID_OUTPUT_PORT, "the output list"},
               {AppWindow::ID_TUNING_PRESET, "the tuning's preset"}};
  window->FindWindow(stops[0].id)->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return HoldsFocus(window->FindWindow(stops[0].id)); },
                      "the focus on the MIDI system"));
  for (int i = 1; i < 4; ++i) {
    keys.Char(WXK_TAB);
    EXPECT_TRUE(WaitFor([&] { return HoldsFocus(window->FindWindow(stops[i].id)); },
                        std::string("one Tab from ") + stops[i - 1].name + " to " + stops[i].name));
  }
}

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

// The string monitor under the entries shows and takes no keys: Tab goes
// from the last tuning control on to the note filter.
TEST_F(WindowTest, TabPassesOverTheStringMonitor) {
  Open();
  wxUIActionSimulator keys;
  VelocityEntry(0)->SetFocus();
  ASSERT_TRUE(
      WaitFor([&] { return HoldsFocus(VelocityEntry(0)); }, "the focus in string 1's velocity"));
  keys.Char(WXK_TAB);
  EXPECT_TRUE(WaitFor([&] { return HoldsFocus(Slider(AppWindow::ID_MIN_LENGTH)); },
                      "one Tab from string 1's velocity to the length slider"));
}

// Every control says what it is for when the pointer rests on it.
TEST_F(WindowTest, EveryControlHasATooltip) {
  Open();
  std::vector<wxWindow*> missing;
  std::function<void(wxWindow*)> look = [&](wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren()) {
      const bool holder = dynamic_cast<wxPanel*>(child) || dynamic_cast<wxStaticBox*>(child) ||
                          dynamic_cast<wxStatusBar*>(child);  // its tooltip: the messages
      if (!holder && !child->IsTopLevel() && child->GetToolTipText().empty()) {
        missing.push_back(child);
      }
      look(child);
    }
  };
  look(window);
  for (wxWindow* control : missing) {
    ADD_FAILURE() << control->GetClassInfo()->GetClassName() << " \"" << control->GetLabel()
                  << "\" id " << control->GetId() << " has no tooltip";
  }
}

// The port lists, the MIDI system and the filter's sliders and readouts say
// what they do, and so do the labels beside them.
TEST_F(WindowTest, TheControlsAndTheirLabelsSayWhatTheyDo) {
  Open();
  const struct {
    int id;
    const char* label;  // the label before it, or nullptr
    const char* tip;
  } rows[] = {
      {AppWindow::ID_INPUT_PORT, "&Input:",
       "The MIDI port the guitar plays into: one channel per string, channel 1 the highest "
       "string"},
      {AppWindow::ID_OUTPUT_PORT, "&Output:",
       "Where the fret and strike messages go, such as a game's guitar input; \"(none)\" sends "
       "nothing"},
      {AppWindow::ID_MIDI_SYSTEM, "&System:",
       "Where the ports come from: the ALSA sequencer or a JACK server; Auto takes ALSA when "
       "there is one"},
      {AppWindow::ID_MIN_LENGTH, "Min &Length:",
       "Notes shorter than this are dropped as ghost notes; every note is held back this long "
       "before it is sent"},
      {AppWindow::ID_MIN_LENGTH_TEXT, nullptr, "The minimum note length, which is also the delay"},
      {AppWindow::ID_MIN_VELOCITY,
       "Min &Velocity:", "Notes played no harder than this are dropped as soft notes"},
      {AppWindow::ID_MIN_VELOCITY_TEXT, nullptr,
       "The minimum velocity: a note must be played harder to be sent"},
      {AppWindow::ID_TUNING_PRESET,
       "&Preset:", "Fills the six entries with a common tuning; shows which one they hold."},
  };
  for (const auto& row : rows) {
    wxWindow* control = window->FindWindow(row.id);
    ASSERT_NE(control, nullptr) << row.id;
    EXPECT_EQ(control->GetToolTipText(), row.tip) << row.id;
    if (!row.label) continue;
    auto* label = dynamic_cast<wxStaticText*>(control->GetPrevSibling());
    ASSERT_NE(label, nullptr) << row.id;
    EXPECT_EQ(label->GetLabel(), row.label);
    EXPECT_EQ(label->GetToolTipText(), row.tip) << row.label;
  }
  // A text that is no control's label says itself.
  std::vector<wxString> unnamed;
  std::function<void(wxWindow*)> look = [&](wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren()) {
      look(child);
      auto* text = dynamic_cast<wxStaticText*>(child);
      if (text && text->GetToolTipText() == text->GetLabelText())
        unnamed.push_back(text->GetLabel());
    }
  };
  look(window);
  std::sort(unnamed.begin(), unnamed.end());
  // The monitor's lights say what they show.
  const std::vector<wxString> expected = {"1", "2", "3", "4", "5", "6", "String"};
  EXPECT_EQ(unnamed, expected);
}

// ---- Note filter ------------------------------------------------------------

TEST_F(WindowTest, SlidersApplyShowAndStoreEveryStep) {
  Open();
  struct Step {
    int id, readoutId;
    const char* key;
    const char* format;
  };
  for (const Step& step :
       {Step{AppWindow::ID_MIN_LENGTH, AppWindow::ID_MIN_LENGTH_TEXT, "GhostNoteFilter", "%d ms"},
        Step{AppWindow::ID_MIN_VELOCITY, AppWindow::ID_MIN_VELOCITY_TEXT, "MinVelocityFilter",
             "%d"}}) {
    wxSlider* slider = Slider(step.id);
    slider->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return slider->HasFocus(); }, "the focus on the slider"));
    wxUIActionSimulator keys;
    int last = slider->GetValue();
    auto engine = [&] {
      return step.id == AppWindow::ID_MIN_LENGTH ? window->Engine()->GetMinLength()
                                                 : window->Engine()->GetMinVelocity();
    };
    for (int key : {WXK_RIGHT, WXK_RIGHT, WXK_LEFT, WXK_END, WXK_HOME}) {
      keys.Char(key);
      ASSERT_TRUE(WaitFor([&] { return slider->GetValue() != last; }, "the slider to move"));
      last = slider->GetValue();
      // The toolkit tells of the move in an event of its own.
      EXPECT_TRUE(WaitForValue(engine, last, "the engine to take the slider's value"));
      EXPECT_EQ(Readout(step.readoutId), wxString::Format(step.format, last));
      EXPECT_EQ(StoredNumber(step.key), last);
    }
    EXPECT_EQ(last, 0) << "Home ends at the bottom of the range";
  }
}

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
  EXPECT_TRUE(monitor->Asleep()) << "nothing runs before anything is played";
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
  EXPECT_TRUE(WaitFor([&] { return monitor->Asleep(); }, "the lights to go out"));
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
  EXPECT_TRUE(WaitFor([&] { return monitor->Asleep(); }, "the monitor to fall asleep"));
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

TEST_F(WindowTest, StoredChannelsAndVelocitiesOutOfRangeTakeTheNearerEnd) {
  const struct {
    long stored;
    int channel;
  } channels[] = {{99, 11}, {0, 1}, {-4, 1}, {7, 7}};
  for (const auto& c : channels) {
    // Written while no window runs: a closing window saves its own store.
    CloseWindow(window);
    window = nullptr;
    Settings().Write("FirstChannel", c.stored);
    Settings().Write("MinVelocity2", c.stored * 10);
    Open();
    EXPECT_EQ(FirstChannel()->GetValue(), c.channel) << c.stored;
    EXPECT_EQ(window->Engine()->GetFirstChannel(), c.channel) << c.stored;
    const int velocity = std::clamp(static_cast<int>(c.stored * 10), 0, 127);
    EXPECT_EQ(window->Engine()->GetStringMinVelocity(2), velocity) << c.stored;
    EXPECT_EQ(VelocityEntry(2)->GetValue(), wxString::Format("%d", velocity));
    EXPECT_EQ(window->Engine()->GetStringMinVelocity(1), kFollowMinVelocity);
    EXPECT_EQ(VelocityEntry(1)->GetValue(), "");
  }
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

// The presets fill the six entries, which apply and store them as typed;
// the choice shows the preset the entries hold, or "Custom".
TEST_F(WindowTest, PresetsFillTheEntriesAndShowWhatTheyHold) {
  Open();
  EXPECT_EQ(Preset()->GetStringSelection(), "Standard");
  // Chosen as the toolkit tells of a choice made in the list.
  auto choose = [&](const char* name) {
    Preset()->SetStringSelection(name);
    wxCommandEvent event(wxEVT_CHOICE, AppWindow::ID_TUNING_PRESET);
    event.SetEventObject(Preset());
    event.SetInt(Preset()->GetSelection());
    event.SetString(name);
    Preset()->GetEventHandler()->ProcessEvent(event);
  };
  choose("Drop D");
  ASSERT_TRUE(WaitForValue([&] { return Entry(5)->GetValue(); }, wxString("d1"), "drop D"));
  EXPECT_EQ(window->Engine()->GetTuning(5), 38);
  EXPECT_EQ(Stored("Tuning5"), "d1");
  EXPECT_EQ(Preset()->GetStringSelection(), "Drop D");

  choose("Open G");
  ASSERT_TRUE(WaitForValue([&] { return Entry(4)->GetValue(); }, wxString("g1"), "open G"));
  const int openG[kStringCount] = {62, 59, 55, 50, 43, 38};
  for (int s = 0; s < kStringCount; ++s) EXPECT_EQ(window->Engine()->GetTuning(s), openG[s]);

  TypeInto(Entry(0), "e3");
  EXPECT_EQ(Preset()->GetStringSelection(), "Custom");
  TypeInto(Entry(0), "d3");
  EXPECT_EQ(Preset()->GetStringSelection(), "Open G");
  TypeInto(Entry(0), "h");
  EXPECT_EQ(Preset()->GetStringSelection(), "Custom");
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

TEST_F(WindowTest, TheTuningEntriesSayWhichStringAndHowNotesAreNamed) {
  Open();
  for (int s = 0; s < kStringCount; ++s) {
    const wxString tip = Entry(s)->GetToolTipText();
    EXPECT_TRUE(tip.StartsWith(wxString::Format("String %d. ", s + 1))) << tip;
    EXPECT_NE(tip.Find("e1 a1 d2 g2 b2 e3"), wxNOT_FOUND) << tip;
  }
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

TEST_F(WindowTest, TwentySeventhReportScrollsTheFirstOut) {
  Open();
  std::thread worker([&] {
    for (int report = 0; report < 27; ++report) {
      int frets[kStringCount] = {report % 25, kNoFret, kNoFret, kNoFret, kNoFret, kNoFret};
      window->OnChordSent(frets);
    }
  });
  worker.join();
  ASSERT_TRUE(WaitFor([&] { return window->SentText(25, 0) == "1"; }, "the 27th report shown"));
  EXPECT_EQ(window->SentText(0, 0), "1") << "report 0 has left the grid";
  EXPECT_EQ(window->SentText(24, 0), "0");
}

// The grid's parts say what they are, as the labels of its cells did: each
// string's name, the newest column and the earlier ones.
TEST_F(WindowTest, TheGridsPartsSayWhatTheyAre) {
  Open();
  SentNotesGrid* grid = window->SentGrid();
  auto centre = [](const wxRect& r) { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); };
  const struct {
    wxPoint at;
    const char* tip;
  } rows[] = {
      {centre(grid->NameRect(0)), "String 1, the highest"},
      {centre(grid->NameRect(3)), "String 4"},
      {centre(grid->NameRect(5)), "String 6, the lowest"},
      {centre(grid->CellRect(AppWindow::kColumns - 1, 2)), "The newest chord sent"},
      {centre(grid->CellRect(0, 4)), "A chord sent earlier"},
  };
  for (const auto& row : rows) EXPECT_EQ(grid->TipAt(row.at), row.tip) << row.tip;
  EXPECT_FALSE(grid->GetToolTipText().empty());
}

// A stream of chords faster than the eye: the grid takes them and draws
// at most kPaintsPerSecond times a second, ends with the newest, and then
// has nothing running.
TEST_F(WindowTest, TheGridDrawsAChordStreamPaced) {
  Open();
  SentNotesGrid* grid = window->SentGrid();
  const std::uint64_t drawsBefore = grid->Draws();
  const double start = EngineClock();
  std::atomic<bool> done{false};
  // 1,000 chords over about a second, as a worker reports them.
  std::thread worker([&] {
    for (int report = 0; report < 1000; ++report) {
      int frets[kStringCount] = {report % 25, report / 25 % 25, kNoFret, kNoFret, kNoFret, kNoFret};
      window->OnChordSent(frets);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done = true;
  });
  const bool shown = WaitFor(
      [&] { return done && window->SentText(25, 0) == "24" && window->SentText(25, 1) == "14"; },
      "the last chord shown");
  const double seconds = EngineClock() - start;
  worker.join();
  ASSERT_TRUE(shown);
  EXPECT_EQ(Column(24), "[23][14][][][][]");
  const std::uint64_t draws = grid->Draws() - drawsBefore;
  EXPECT_GE(draws, 2u);
  EXPECT_LE(draws, static_cast<std::uint64_t>(seconds * SentNotesGrid::kPaintsPerSecond) + 2)
      << "in " << seconds << " s";
  EXPECT_TRUE(WaitFor([&] { return !grid->PaintDue(); }, "nothing left running"));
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

// The window opens where it was closed, at the size the player gave it, and
// always on a screen there is, no smaller than its content.
TEST_F(WindowTest, ReopensWhereItWasClosedAndOnScreen) {
  Open();
  const wxSize content = window->GetMinSize();
  const wxRect screen = wxDisplay(0u).GetClientArea();
  const wxRect chosen(screen.x + 40, screen.y + 30, content.x + 120, content.y + 90);
  window->SetSize(chosen);
  ASSERT_TRUE(WaitForValue([&] { return window->GetRect(); }, chosen, "the window moved"));
  Restart();
  EXPECT_TRUE(WaitForValue([&] { return window->GetRect(); }, chosen, "the window where it was"));

  struct Stored {
    wxString text;
    const char* what;
  };
  for (const Stored& stored :
       {Stored{wxString::Format("%d %d %d %d", screen.GetRight() + 500, screen.GetBottom() + 400,
                                content.x, content.y),
               "beyond the screen"},
        Stored{wxString::Format("%d %d 10 10", screen.x + 20, screen.y + 20), "too small"},
        Stored{"not a place", "unreadable"}}) {
    CloseWindow(window);
    window = nullptr;
    Settings().Write("WindowPlace", stored.text.utf8_string());
    Open();
    EXPECT_TRUE(WaitFor(
        [&] {
          const wxRect rect = window->GetRect();
          return screen.Contains(rect) && rect.width >= content.x && rect.height >= content.y;
        },
        std::string("the window whole on the screen, ") + stored.what));
  }
}

// A port name longer than any before leaves the window as wide as it was;
// widened, the window has the status line below the panels across its
// whole width.
TEST_F(WindowTest, TheStatusLineSpansTheWindowAfterItGrows) {
  Open();
  auto* statusBar = window->GetStatusBar();
  const int before = window->GetSize().x;
  TestGuitar longer("A Guitar With A Much Longer Name Than Any Port Before");
  ASSERT_TRUE(
      WaitFor([&] { return InputList()->FindString(wxString::FromUTF8(longer.Name())) > 0; },
              "the longer name listed"));
  EXPECT_TRUE(HoldsFor([&] { return window->GetSize().x == before; }, "the window as wide", 0.3));
  window->SetSize(wxSize(before + 200, window->GetSize().y));
  ASSERT_TRUE(WaitFor([&] { return window->GetSize().x > before; }, "the window to grow"));
  EXPECT_TRUE(WaitForValue(
      [&] { return statusBar->GetRect(); },
      wxRect(0, statusBar->GetPosition().y, window->GetClientSize().x, statusBar->GetSize().y),
      "the status line as wide as the window"));
}

// Every text a window shows, hidden ones too (a folded pane's).
void CollectTexts(wxWindow* window, wxString* out) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* label = dynamic_cast<wxStaticText*>(child)) *out << label->GetLabel() << "\n";
    if (auto* entry = dynamic_cast<wxTextCtrl*>(child)) *out << entry->GetValue() << "\n";
    CollectTexts(child, out);
  }
}

// Last of all: the box may keep the keyboard of the display once it is gone.
TEST_F(WindowTest, F1ShowsTheVersionTheLicenceAndWhereTheSettingsAre) {
  Open();
  window->Raise();
  auto* entry = FindControl<wxTextCtrl>(window, AppWindow::ID_TUNING_FIRST);
  entry->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return entry->HasFocus(); }, "the focus in the first entry"));
  wxUIActionSimulator keyboard;
  keyboard.Char(WXK_F1);
  wxDialog* about = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (wxWindow* top : wxTopLevelWindows) {
          if (top != window && top->IsShown()) about = dynamic_cast<wxDialog*>(top);
        }
        return about != nullptr;
      },
      "the About box"));
  wxString texts;
  CollectTexts(about, &texts);
  for (const wxString& expected :
       {wxString(FRETLANE_VERSION), wxString("MIT License"),
        wxString::FromUTF8(Settings::FilePath()), wxString("Permission is hereby granted")}) {
    EXPECT_TRUE(texts.Contains(expected)) << expected << " is not in:\n" << texts;
  }
  about->Close();
}

}  // namespace

int main(int argc, char** argv) {
  g_self = argv[0];
  if (argc == 4 && std::string(argv[1]) == "--write-and-die") {
    // Writes one value and is killed at once, as by a crash.
    if (!StartToolkit(argc, argv)) return 2;
    Settings settings;
    settings.Write(argv[2], std::atol(argv[3]));
    std::raise(SIGKILL);
  }
  return RunWindowTests(argc, argv);
}
