// The window's layout under the display settings it is run with: ctest runs
// this program at normal size, at GDK_SCALE=2, with large text
// (GDK_DPI_SCALE=1.25 and 1.5) and in a dark theme, since GTK reads them once at
// start. Every control is at least the size the toolkit asks for, lies
// inside its parent (inside a group's frame, not over it) and shows its
// widest text whole. The ports are a fake MIDI system's: the names in the
// lists are all the layout sees of them.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppWindow.h"
#include "Clock.h"
#include "ContentSize.h"
#include "LearnPanel.h"
#include "PortList.h"
#include "SentNotesGrid.h"
#include "Settings.h"
#include "StringMonitorPanel.h"
#include "WindowPlace.h"
#include "support/FakeBackend.h"
#include "support/LayoutFaults.h"
#include "support/MidiPorts.h"
#include "support/Wait.h"
#include "support/WindowHarness.h"

// GTK's own headers are not needed for the few calls made here.
extern "C" {
unsigned long g_signal_connect_data(void* instance, const char* signal, void (*handler)(),
                                    void* data, void* destroy, int flags);
void g_signal_handler_disconnect(void* instance, unsigned long id);
}

namespace {

// A port name longer than the lists' default width.
const char kLongGuitar[] = "Fretboard Controller With A Long Name";
const char kReceiver[] = "Test Receiver:receiver";

FakeBackends g_backends;  // the windows' MIDI system

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::remove(Settings::FilePath().c_str());
    g_backends.SetPorts(Direction::Input, {Guitar()});
    g_backends.SetPorts(Direction::Output, {kReceiver});
    window = OpenWindow();
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override { CloseWindow(window); }

  static std::string Guitar() { return std::string(kLongGuitar) + ":guitar"; }
  // Plays a note into the window's input port.
  static void NoteOn(int channel, int note, int velocity) {
    g_backends.Last()->Play(TestGuitar::NoteOnMessage(channel, note, velocity));
  }

  AppWindow* window = nullptr;
};

TEST_F(LayoutTest, EveryControlHasItsSizeAndStaysInsideItsParent) {
  // The widest values the readouts show, and a long port name.
  MoveSlider(FindControl<wxSlider>(window, AppWindow::ID_MIN_LENGTH), 200);
  MoveSlider(FindControl<wxSlider>(window, AppWindow::ID_MIN_VELOCITY), 127);
  ASSERT_EQ(FindControl<wxTextCtrl>(window, AppWindow::ID_MIN_LENGTH_TEXT)->GetValue(), "200 ms");
  ASSERT_EQ(FindControl<wxTextCtrl>(window, AppWindow::ID_MIN_VELOCITY_TEXT)->GetValue(), "127");
  // Opened at start-up, once the MIDI system's client is open: a busy
  // server may take a moment over that.
  PortList* input = FindControl<PortList>(window, AppWindow::ID_INPUT_PORT);
  ASSERT_TRUE(
      WaitFor([&] { return input->GetStringSelection() == wxString(kLongGuitar) + ":guitar"; },
              "the long guitar's port opened"));
  auto* entry = FindControl<wxTextCtrl>(window, AppWindow::ID_TUNING_FIRST);
  EXPECT_GT(EntryMinHeight(entry), entry->GetTextExtent("c#-1").y)
      << "the toolkit says nothing of an entry's height";
  std::vector<wxWindow*> controls;
  Collect(window, &controls);
  ASSERT_NE(std::find(controls.begin(), controls.end(), window->SentGrid()), controls.end())
      << "the sent notes grid among the controls";

  if (std::getenv("LAYOUT_VERBOSE") != nullptr) {
    for (wxWindow* control : controls) {
      const wxSize needed = Needed(control);
      std::printf("%s at %s needs %dx%d, parent area %s\n", Describe(control).c_str(),
                  Show(control->GetRect()).c_str(), needed.x, needed.y,
                  Show(Inside(control->GetParent())).c_str());
    }
  }
  // The toolkit may lay the window out again once it is idle.
  EXPECT_TRUE(WaitForValue([&] { return Faults(controls); }, std::vector<std::string>{},
                           "every control at its size, inside its parent"));
}

// Two-digit frets in neighbouring columns: the text of "12" ends at least
// a digit's width before the text of "24" begins, in the font and at the
// scale the grid is shown with. Every cell holds the widest fret whole, in
// its column's font, and every row its string's name.
TEST_F(LayoutTest, NeighbouringFretsStayApart) {
  const int twelve[kStringCount] = {12, kNoFret, kNoFret, kNoFret, kNoFret, kNoFret};
  const int twentyFour[kStringCount] = {24, kNoFret, kNoFret, kNoFret, kNoFret, kNoFret};
  window->OnChordSent(twelve);
  window->OnChordSent(twentyFour);
  const int left = AppWindow::kColumns - 2, right = AppWindow::kColumns - 1;
  ASSERT_TRUE(WaitFor(
      [&] { return window->SentText(left, 0) == "12" && window->SentText(right, 0) == "24"; },
      "the two chords in the grid"));
  SentNotesGrid* grid = window->SentGrid();
  auto extent = [&](const wxString& text, int column) {
    const wxFont font = grid->FontOf(column);
    wxCoord width = 0, height = 0;
    grid->GetTextExtent(text, &width, &height, nullptr, nullptr, &font);
    return wxSize(width, height);
  };
  // Each cell centres its text.
  auto textLeft = [&](int column) {
    const wxRect cell = grid->CellRect(column, 0);
    return cell.x + (cell.width - extent(grid->Text(column, 0), column).x) / 2;
  };
  const int leftEnds = textLeft(left) + extent("12", left).x;
  const int digit = std::max(extent("0", left).x, extent("0", right).x);
  EXPECT_GE(textLeft(right) - leftEnds, digit)
      << "12 and 24 run together at this scale: the cells are " << Show(grid->CellRect(left, 0))
      << " and " << Show(grid->CellRect(right, 0));
  // Every pair of columns alike: the narrowest space is between any two.
  for (int t = 0; t + 1 < AppWindow::kColumns; ++t) {
    const wxRect a = grid->CellRect(t, 0);
    const wxRect b = grid->CellRect(t + 1, 0);
    EXPECT_GE(b.x - a.GetRight() - 1, extent("0", t).x) << "columns " << t << " and " << t + 1;
  }
  // Everything inside the control, each text whole in its place.
  const wxRect inside(wxPoint(0, 0), grid->GetClientSize());
  const char* const names[kStringCount] = {"e", "B", "G", "D", "A", "E"};
  for (int s = 0; s < kStringCount; ++s) {
    const wxRect name = grid->NameRect(s);
    EXPECT_TRUE(inside.Contains(name)) << "string " << s << " at " << Show(name);
    EXPECT_GE(name.width, extent(names[s], 0).x) << "string " << s;
    EXPECT_GE(name.height, extent(names[s], 0).y) << "string " << s;
    for (int t = 0; t < AppWindow::kColumns; ++t) {
      const wxRect cell = grid->CellRect(t, s);
      EXPECT_TRUE(inside.Contains(cell)) << "cell " << t << "," << s << " at " << Show(cell);
      EXPECT_GE(cell.width, extent("24", t).x) << "cell " << t << "," << s;
      EXPECT_GE(cell.height, extent("24", t).y) << "cell " << t << "," << s;
      if (s > 0) {
        EXPECT_GT(cell.y, grid->CellRect(t, s - 1).GetBottom()) << "rows apart";
      }
    }
  }
}

// Counts the times GTK lays the whole window out, while it lives.
class LayoutCount {
 public:
  explicit LayoutCount(wxWindow* window) : m_widget(window->GetHandle()) {
    m_id = g_signal_connect_data(m_widget, "size-allocate",
                                 reinterpret_cast<void (*)()>(&LayoutCount::Allocated), &m_count,
                                 nullptr, 0);
  }
  ~LayoutCount() { g_signal_handler_disconnect(m_widget, m_id); }
  int Count() const { return m_count; }

 private:
  static void Allocated(void*, void*, void* count) { ++*static_cast<int*>(count); }
  void* m_widget;
  unsigned long m_id;
  int m_count = 0;
};

// Playing makes the window lay nothing out again: the monitor's notes and
// lights and the grid's chords are drawn in the room they have.
TEST_F(LayoutTest, PlayingLaysNothingOutAgain) {
  ASSERT_TRUE(WaitFor([&] { return g_backends.Last()->Connected(Direction::Input) == Guitar(); },
                      "the guitar opened"));
  StringMonitorPanel* monitor = window->Monitor();
  auto play = [&](int round) {
    for (int s = 0; s < kStringCount; ++s) NoteOn(s + 1, kStandardTuning[s] + round, 100);
    const int frets[kStringCount] = {round, round, round, round, round, round};
    window->OnChordSent(frets);
    return WaitFor(
               [&] {
                 return window->SentText(AppWindow::kColumns - 1, 0) ==
                        wxString::Format("%d", round);
               },
               "the chord shown") &&
           WaitFor([&] { return monitor->Asleep() && !window->FrameDue(); },
                   "the monitor's lights out");
  };
  // Once, for the window to settle.
  ASSERT_TRUE(play(1));
  LayoutCount layouts(window);
  // The window's own layouts after it was shown come through the X server
  // when they come: settled once none came for a while.
  int seen = -1;
  double since = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        if (layouts.Count() != seen) {
          seen = layouts.Count();
          since = EngineClock();
        }
        return EngineClock() - since > 0.5;
      },
      "the window settled"));
  const int settled = layouts.Count();
  for (int round = 2; round < 6; ++round) ASSERT_TRUE(play(round));
  EXPECT_EQ(layouts.Count() - settled, 0) << "the window laid out again while playing";
}

// The string monitor's lights and last notes stand in the entries'
// columns, each centred under its string's entries, and its row's label
// lines up with the labels above it.
TEST_F(LayoutTest, TheMonitorLinesUpWithTheEntries) {
  // Where a control lies in its group, however deep in it: as the group
  // places its children (a screen position under a group is the toolkit's
  // guess for some of them).
  auto inGroup = [](const wxWindow* control) {
    wxRect rect = control->GetRect();
    for (const wxWindow* parent = control->GetParent();
         parent && !dynamic_cast<const wxStaticBox*>(parent); parent = parent->GetParent())
      rect.Offset(parent->GetPosition());
    return rect;
  };
  auto place = [&](int id) { return inGroup(window->FindWindow(id)); };
  auto centre = [](const wxRect& r) { return 2 * r.x + r.width; };  // twice the centre
  for (int s = 0; s < kStringCount; ++s) {
    const wxRect tuning = place(AppWindow::ID_TUNING_FIRST + s);
    const wxRect velocity = place(AppWindow::ID_STRING_VELOCITY_FIRST + s);
    const wxRect light = place(AppWindow::ID_LIGHT_FIRST + s);
    const wxRect note = place(AppWindow::ID_MONITOR_FIRST + s);
    const wxRect cell(light.GetTopLeft(), note.GetBottomRight());
    EXPECT_LE(std::abs(centre(cell) - centre(tuning)), 2)
        << "string " << s + 1 << ": monitor " << Show(cell) << ", entry " << Show(tuning);
    EXPECT_LE(std::abs(centre(velocity) - centre(tuning)), 2) << "string " << s + 1;
    EXPECT_GE(light.y, velocity.GetBottom()) << "string " << s + 1 << ": below the entries";
  }
  std::vector<wxWindow*> controls;
  Collect(window, &controls);
  std::vector<int> labelsLeft;
  for (const char* text : {"String", "&Tuning", "Min velocity", "Last note"}) {
    const auto found = std::find_if(controls.begin(), controls.end(), [&](wxWindow* control) {
      auto* label = dynamic_cast<wxStaticText*>(control);
      return label && label->GetLabel() == text;
    });
    ASSERT_NE(found, controls.end()) << text;
    labelsLeft.push_back(inGroup(*found).x);
  }
  EXPECT_EQ(labelsLeft, std::vector<int>(4, labelsLeft[0])) << "the rows' labels in one column";
}

// The work area of the screen the window is on.
wxRect WorkArea(const wxWindow* window) {
  const int display = wxDisplay::GetFromWindow(window);
  return wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
}

// Where the drop-down a list shows when it is opened lies on the screen, or
// an empty rectangle when it did not open.
wxRect DropDownRect(PortList* list) {
  list->Popup();
  wxWindow* popup = list->GetPopupWindow();
  const bool open =
      WaitFor([&] { return list->IsPopupShown() && popup && popup->IsShownOnScreen(); },
              "the drop-down open");
  const wxRect rect = open ? popup->GetScreenRect() : wxRect();
  list->Dismiss();
  EXPECT_TRUE(WaitFor([&] { return !list->IsPopupShown(); }, "the drop-down closed"));
  return rect;
}

// Port names far longer than the screen is wide, as a2j and hostile peers
// give them, neither widen the window past the screen's work area nor push
// the lists off it, as they come and at the next start: a list shows such
// a name cut, its tooltip and its drop-down whole.
TEST_F(LayoutTest, LongPortNamesKeepTheWindowOnItsScreen) {
  // 255 characters, the longest name JACK lists whole: its longest client
  // name is 63.
  const std::string client = "Hostile Guitar " + std::string(42, 'c');
  const std::string port = std::string(197, 'p');
  // An a2j-style name longer than a list on one side of the row, shorter
  // than the screen.
  const std::string bridge = "a2j Fretboard Controller [24] (capture) with a long name";
  const std::string hostile = client + ":" + port;
  ASSERT_EQ(hostile.size(), 255u);
  const std::string reader = client + ":" + std::string(197, 'r');
  const std::string wideGuitar = bridge + ":Fretboard Controller MIDI 1 (capture)";
  g_backends.SetPorts(Direction::Input, {Guitar(), hostile, wideGuitar});
  g_backends.SetPorts(Direction::Output, {kReceiver, reader});
  PortList* input = FindControl<PortList>(window, AppWindow::ID_INPUT_PORT);
  PortList* output = FindControl<PortList>(window, AppWindow::ID_OUTPUT_PORT);
  const wxString longest = wxString::FromUTF8(hostile);
  const wxString wide = wxString::FromUTF8(wideGuitar);
  ASSERT_TRUE(WaitFor(
      [&] {
        return input->FindString(longest, true) >= 0 && input->FindString(wide, true) >= 0 &&
               output->FindString(wxString::FromUTF8(reader), true) >= 0;
      },
      "the long names listed"));

  // Everything the window holds lies on the screen.
  auto offScreen = [&] {
    std::vector<std::string> faults;
    const wxRect area = WorkArea(window);
    const wxRect frame = window->GetRect();
    if (frame.GetLeft() < area.GetLeft() || frame.GetRight() > area.GetRight())
      faults.push_back("the window at " + Show(frame) + " on " + Show(area));
    std::vector<wxWindow*> controls;
    Collect(window, &controls);
    for (wxWindow* control : controls) {
      const wxRect rect = control->GetScreenRect();
      if (rect.GetLeft() < area.GetLeft() || rect.GetRight() > area.GetRight())
        faults.push_back(Describe(control) + " at " + Show(rect) + " off " + Show(area));
    }
    return faults;
  };
  ChooseEntry(input, input->FindString(longest, true));
  ASSERT_EQ(input->GetStringSelection(), longest);
  EXPECT_TRUE(WaitForValue(offScreen, std::vector<std::string>{}, "everything on the screen"));
  EXPECT_LT(input->GetSize().x, input->GetTextExtent(longest).x) << "the name shown cut";
  EXPECT_TRUE(input->GetToolTipText().StartsWith(longest + "\n")) << input->GetToolTipText();
  // Whole in the open drop-down, as far as the screen is wide.
  const int whole = input->GetSizeFromTextSize(input->GetTextExtent(wide)).x;
  EXPECT_LT(input->GetSize().x, whole) << "a name the list is too narrow for";
  const wxRect dropDown = DropDownRect(input);
  EXPECT_GE(dropDown.width, std::min(whole, WorkArea(window).width));
  EXPECT_TRUE(WorkArea(window).Contains(dropDown))
      << Show(dropDown) << " on " << Show(WorkArea(window));

  // The place remembered is on the screen, and so is the window that opens
  // there with the long names present from the start.
  CloseWindow(window);
  window = nullptr;
  std::string stored;
  ASSERT_TRUE(Settings().Read("WindowPlace", &stored));
  const std::optional<WindowPlace> place = ParseWindowPlace(stored);
  ASSERT_TRUE(place.has_value()) << stored;
  window = OpenWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_LE(place->normal.width, WorkArea(window).width) << stored;
  input = FindControl<PortList>(window, AppWindow::ID_INPUT_PORT);
  EXPECT_EQ(input->GetStringSelection(), longest);
  EXPECT_TRUE(WaitForValue(offScreen, std::vector<std::string>{},
                           "everything on the screen after a restart"));
  EXPECT_TRUE(input->GetToolTipText().StartsWith(longest + "\n")) << input->GetToolTipText();

  // The names gone, the lists' tooltips say only what the lists are for.
  g_backends.SetPorts(Direction::Input, {Guitar(), wideGuitar});
  ASSERT_TRUE(WaitFor([&] { return input->FindString(longest, true) < 0; }, "the name gone"));
  ChooseEntry(input, input->FindString(wide, true));
  EXPECT_TRUE(WaitFor([&] { return !input->GetToolTipText().Contains(longest); },
                      "the tooltip without the name gone"));
}

// A long port name does not widen the window, as it comes nor at the next
// start, however wide the screen: the lists have a width of their own and
// show it cut in the middle, its beginning and its end.
TEST_F(LayoutTest, ALongPortNameLeavesTheWindowAsWideAsTheRestNeeds) {
  // The width the window settles at once it is on screen.
  auto settled = [&] {
    int width = window->GetSize().x;
    EXPECT_TRUE(WaitFor(
        [&] {
          const int now = window->GetSize().x;
          const bool same = now == width;
          width = now;
          return same && HoldsFor([&] { return window->GetSize().x == width; },
                                  "the window's width unchanged", 0.3);
        },
        "the window's width settled"));
    return width;
  };
  const int before = settled();
  PortList* input = FindControl<PortList>(window, AppWindow::ID_INPUT_PORT);
  // JACK takes client names of up to 63 characters.
  const std::string wide = "Wide Guitar " + std::string(50, 'w') + ":" + std::string(137, 'p');
  g_backends.SetPorts(Direction::Input, {Guitar(), wide});
  const wxString name = wxString::FromUTF8(wide);
  ASSERT_EQ(name.length(), 200u);
  ASSERT_TRUE(WaitFor([&] { return input->FindString(name, true) >= 0; }, "the long name listed"));
  EXPECT_TRUE(HoldsFor([&] { return window->GetSize().x == before; },
                       "the window as wide as before the long name came", 0.5))
      << window->GetSize().x << " px, not " << before;
  ChooseEntry(input, input->FindString(name, true));
  EXPECT_TRUE(HoldsFor([&] { return window->GetSize().x == before; },
                       "the window as wide with the long name chosen", 0.5))
      << window->GetSize().x << " px, not " << before;
  EXPECT_FALSE(input->ShowsWhole(name));
  EXPECT_TRUE(input->GetToolTipText().StartsWith(name + "\n")) << input->GetToolTipText();

  // At the next start, with no place remembered, the long name chosen.
  CloseWindow(window);
  window = nullptr;
  Settings().Write("WindowPlace", std::string("not a place"));
  window = OpenWindow();
  ASSERT_NE(window, nullptr);
  input = FindControl<PortList>(window, AppWindow::ID_INPUT_PORT);
  ASSERT_TRUE(WaitFor([&] { return input->GetStringSelection() == name; }, "the long name open"));
  EXPECT_EQ(settled(), before);
}

// Learning the guitar, below the monitor, with its longest words: every
// control at its size and inside its parent, the message whole in its two
// lines, and each string's cell in its string's column.
TEST_F(LayoutTest, TheLearnStepShowsWhole) {
  ASSERT_TRUE(WaitFor([&] { return g_backends.Last()->Connected(Direction::Input) == Guitar(); },
                      "the guitar opened"));
  window->Learn()->Start();
  ASSERT_TRUE(window->Learn()->IsShown());
  NoteOn(1, 72, 100);
  for (int channel = 11; channel <= 16; ++channel) NoteOn(channel, 90 - channel, 100);
  auto* message = FindControl<wxStaticText>(window, AppWindow::ID_LEARN_MESSAGE);
  ASSERT_TRUE(WaitFor([&] { return message->GetLabel().StartsWith("Notes came on channels"); },
                      "the longest message"));
  std::vector<wxWindow*> controls;
  Collect(window, &controls);
  EXPECT_TRUE(WaitForValue([&] { return Faults(controls); }, std::vector<std::string>{},
                           "every control at its size, inside its parent"));
  EXPECT_LE(message->GetBestSize().y, message->GetSize().y) << "the message whole";
  for (int s = 0; s < kStringCount; ++s) {
    const wxRect tuning = window->FindWindow(AppWindow::ID_TUNING_FIRST + s)->GetScreenRect();
    const wxRect cell = window->FindWindow(AppWindow::ID_LEARN_FIRST + s)->GetScreenRect();
    EXPECT_LE(std::abs((2 * cell.x + cell.width) - (2 * tuning.x + tuning.width)), 4)
        << "string " << s + 1 << ": heard " << Show(cell) << ", entry " << Show(tuning);
  }
  window->Learn()->Cancel();
  EXPECT_FALSE(window->Learn()->IsShown());
}

}  // namespace

int main(int argc, char** argv) {
  // Port names as a JACK server gives them.
  g_backends.SetAutoLanding(MidiSystemKind::Jack);
  return RunWindowTests(argc, argv, g_backends);
}
