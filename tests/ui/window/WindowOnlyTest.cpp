// The real window under a private X display, with the real settings store
// in a temporary home, on a MIDI system of the test's own: what the window
// shows and does by itself (its looks, tooltips, keys, sizes, entries and
// sliders), where the wire adds nothing. No MIDI server runs.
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
#include "Settings.h"
#include "StringMonitorPanel.h"
#include "WorkerPass.h"
#include "support/FakeBackend.h"
#include "support/MidiPorts.h"
#include "support/Musician.h"
#include "support/WindowFixture.h"
#include "support/WindowHarness.h"

namespace {

std::string g_self;       // this program, for the tests that run it again
FakeBackends g_backends;  // the windows' MIDI system

const char kGuitar[] = "Test Guitar:guitar";
const char kReceiver[] = "Test Receiver:receiver";

class WindowOnlyTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    SetPorts({}, {});
  }
  // The ports the MIDI system lists, as they come and go.
  static void SetPorts(std::vector<std::string> inputs, std::vector<std::string> outputs) {
    g_backends.SetPorts(Direction::Input, std::move(inputs));
    g_backends.SetPorts(Direction::Output, std::move(outputs));
  }
  // A guitar and a receiver plugged in.
  static void PlugIn() { SetPorts({kGuitar}, {kReceiver}); }
  // The receiver remembered as the one to open.
  static void RememberReceiver() { Settings().Write("OutputPort", std::string(kReceiver)); }
};

// ---- MIDI routing and the status line --------------------------------------

TEST_F(WindowOnlyTest, StoreSurvivesAKillRightAfterTheWrite) {
  const std::string command = g_self + " --write-and-die GhostNoteFilter 123";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) != 0) << "the writer was not killed";
  EXPECT_EQ(StoredNumber("GhostNoteFilter"), 123);
}

// ---- Guitar tuning ----------------------------------------------------------

TEST_F(WindowOnlyTest, TypingAppliesAndStoresEveryValidName) {
  PlugIn();
  RememberReceiver();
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

TEST_F(WindowOnlyTest, TwoEntriesInErrorShowTheLowerIdWithACount) {
  PlugIn();
  RememberReceiver();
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

TEST_F(WindowOnlyTest, StoredNameThatDoesNotParseShowsFromStartUp) {
  Settings().Write("Tuning3", std::string("q7"));
  Settings().Write("Tuning5", std::string("d1"));
  PlugIn();
  RememberReceiver();
  Open();
  EXPECT_EQ(Entry(3)->GetValue(), "q7");
  EXPECT_EQ(StatusLine(), "Error: Unknown note q7.");
  EXPECT_EQ(window->Engine()->GetTuning(3), 50) << "standard tuning stays";
  EXPECT_EQ(window->Engine()->GetTuning(5), 38);
}

// Whatever the status line cannot show (a message too long for it, the
// messages behind "(+n more)") the player reads by hovering over it or by
// clicking it.
TEST_F(WindowOnlyTest, EveryStatusMessageCanBeRead) {
  PlugIn();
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
TEST_F(WindowOnlyTest, LabelsHaveMnemonicsAndTabStopsOncePerControl) {
  PlugIn();
  RememberReceiver();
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

// The string monitor under the entries shows and takes no keys: Tab goes
// from the last tuning control on to the note filter.
TEST_F(WindowOnlyTest, TabPassesOverTheStringMonitor) {
  Open();
  wxUIActionSimulator keys;
  VelocityEntry(0)->SetFocus();
  ASSERT_TRUE(
      WaitFor([&] { return HoldsFocus(VelocityEntry(0)); }, "the focus in string 1's velocity"));
  keys.Char(WXK_TAB);
  EXPECT_TRUE(WaitFor([&] { return HoldsFocus(Slider(AppWindow::ID_MIN_LENGTH)); },
                      "one Tab from string 1's velocity to the length slider"));
}

// The size of `tip` as a tooltip shows it: each of its lines wrapped at a
// word at most kTipLineChars characters from its start, as GTK's tooltips
// wrap.
constexpr std::size_t kTipLineChars = 70;
wxSize WrappedTipSize(wxWindow* control, const wxString& tip) {
  wxSize size;
  auto add = [&](const wxString& line) {
    const wxSize extent = control->GetTextExtent(line.empty() ? wxString(" ") : line);
    size.x = std::max(size.x, extent.x);
    size.y += extent.y;
  };
  for (const wxString& paragraph : wxSplit(tip, '\n', '\0')) {
    wxString line;
    for (const wxString& word : wxSplit(paragraph, ' ', '\0')) {
      if (!line.empty() && line.length() + 1 + word.length() > kTipLineChars) {
        add(line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
    }
    add(line);
  }
  return size;
}

// Every control says what it is for when the pointer rests on it, and
// the whole of it shows.
TEST_F(WindowOnlyTest, EveryControlHasATooltip) {
  Open();
  std::vector<wxWindow*> missing;
  std::vector<wxWindow*> tipped;
  std::function<void(wxWindow*)> look = [&](wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren()) {
      const bool holder = dynamic_cast<wxPanel*>(child) || dynamic_cast<wxStaticBox*>(child) ||
                          dynamic_cast<wxStatusBar*>(child);  // its tooltip: the messages
      if (!holder && !child->IsTopLevel() &&
          child->GetToolTipText().Strip(wxString::both).empty()) {
        missing.push_back(child);
      }
      if (!child->GetToolTipText().empty()) tipped.push_back(child);
      look(child);
    }
  };
  look(window);
  for (wxWindow* control : missing) {
    ADD_FAILURE() << control->GetClassInfo()->GetClassName() << " \"" << control->GetLabel()
                  << "\" id " << control->GetId() << " has no tooltip";
  }
  // Each is shown whole: not cut short, and on the screen as the toolkit
  // wraps it.
  const wxRect screen = wxDisplay(0u).GetGeometry();
  for (wxWindow* control : tipped) {
    const wxString tip = control->GetToolTipText();
    EXPECT_FALSE(tip.EndsWith("...") || tip.EndsWith(wxString::FromUTF8("\u2026")))
        << "id " << control->GetId() << ": " << tip;
    const wxSize shown = WrappedTipSize(control, tip);
    EXPECT_LE(shown.x, screen.width) << "id " << control->GetId() << ": " << tip;
    EXPECT_LE(shown.y, screen.height) << "id " << control->GetId() << ": " << tip;
  }
}

// The port lists, the MIDI system and the filter's sliders and readouts say
// what they do, and so do the labels beside them: a label's tooltip is its
// control's.
TEST_F(WindowOnlyTest, TheControlsAndTheirLabelsSayWhatTheyDo) {
  Open();
  const struct {
    int id;
    const char* label;  // the label before it, or nullptr
  } rows[] = {
      {AppWindow::ID_INPUT_PORT, "&Input:"},      {AppWindow::ID_OUTPUT_PORT, "&Output:"},
      {AppWindow::ID_MIDI_SYSTEM, "&System:"},    {AppWindow::ID_MIN_LENGTH, "Min &Length:"},
      {AppWindow::ID_MIN_LENGTH_TEXT, nullptr},   {AppWindow::ID_MIN_VELOCITY, "Min &Velocity:"},
      {AppWindow::ID_MIN_VELOCITY_TEXT, nullptr}, {AppWindow::ID_TUNING_PRESET, "&Preset:"},
  };
  for (const auto& row : rows) {
    wxWindow* control = window->FindWindow(row.id);
    ASSERT_NE(control, nullptr) << row.id;
    const wxString tip = control->GetToolTipText();
    EXPECT_FALSE(tip.Strip(wxString::both).empty()) << row.id;
    // It says what the control is for, not what it shows.
    EXPECT_NE(tip, control->GetLabel()) << row.id;
    if (!row.label) continue;
    auto* label = dynamic_cast<wxStaticText*>(control->GetPrevSibling());
    ASSERT_NE(label, nullptr) << row.id;
    EXPECT_EQ(label->GetLabel(), row.label);
    EXPECT_EQ(label->GetToolTipText(), tip) << row.label;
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
  const std::vector<wxString> expected = {"1", "2", "3", "4", "5", "6", "String"};
  EXPECT_EQ(unnamed, expected);
}

// ---- Note filter ------------------------------------------------------------

TEST_F(WindowOnlyTest, SlidersApplyShowAndStoreEveryStep) {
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

// ---- The strings: channels, presets, sensitivity, the monitor ---------------

TEST_F(WindowOnlyTest, StoredChannelsAndVelocitiesOutOfRangeTakeTheNearerEnd) {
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

// The presets fill the six entries, which apply and store them as typed;
// the choice shows the preset the entries hold, or "Custom".
TEST_F(WindowOnlyTest, PresetsFillTheEntriesAndShowWhatTheyHold) {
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

TEST_F(WindowOnlyTest, TheTuningEntriesSayWhichStringAndHowNotesAreNamed) {
  Open();
  for (int s = 0; s < kStringCount; ++s) {
    const wxString tip = Entry(s)->GetToolTipText();
    EXPECT_TRUE(tip.StartsWith(wxString::Format("String %d. ", s + 1))) << tip;
    EXPECT_NE(tip.Find("e1 a1 d2 g2 b2 e3"), wxNOT_FOUND) << tip;
  }
}

// ---- Sent notes -------------------------------------------------------------

TEST_F(WindowOnlyTest, TwentySeventhReportScrollsTheFirstOut) {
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

// ---- Everything again after a restart ---------------------------------------

// The window opens where it was closed, at the size the player gave it, and
// always on a screen there is, no smaller than its content.
TEST_F(WindowOnlyTest, ReopensWhereItWasClosedAndOnScreen) {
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
TEST_F(WindowOnlyTest, TheStatusLineSpansTheWindowAfterItGrows) {
  Open();
  auto* statusBar = window->GetStatusBar();
  const int before = window->GetSize().x;
  const char longer[] = "A Guitar With A Much Longer Name Than Any Port Before:guitar";
  SetPorts({longer}, {});
  ASSERT_TRUE(
      WaitFor([&] { return InputList()->FindString(longer) > 0; }, "the longer name listed"));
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
TEST_F(WindowOnlyTest, F1ShowsTheVersionTheLicenceAndWhereTheSettingsAre) {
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
  // Port names as a JACK server gives them.
  g_backends.SetAutoLanding(MidiSystemKind::Jack);
  return RunWindowTests(argc, argv, g_backends);
}
