#pragma once

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppWindow.h"
#include "MidiPorts.h"
#include "PaintedText.h"
#include "PortList.h"
#include "Settings.h"
#include "Wait.h"
#include "WindowHarness.h"

// A test of the real window: it starts with no settings file (even when a
// test left a folder in its place), opens the window with Open, and ends
// with the window closed and no message box shown at any point.
class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ignored;
    std::filesystem::remove_all(Settings::FilePath(), ignored);
    TakeDialogs();
  }
  void TearDown() override {
    CloseWindow(window);
    window = nullptr;
    EXPECT_EQ(TakeDialogs(), std::vector<std::string>{}) << "no message box at any point";
  }

  // Remembers a peer's port as the one to open, as a choice of an earlier
  // session: under ALSA the first port of a list, opened when none is
  // remembered, is the kernel's `Midi Through`.
  static void Remember(TestGuitar& guitar) { Settings().Write("InputPort", guitar.Name()); }
  static void Remember(TestReceiver& receiver) { Settings().Write("OutputPort", receiver.Name()); }

  // The stored text of `key`, or "<absent>".
  static wxString Stored(const char* key) {
    std::string value = "<absent>";
    Settings().Read(key, &value);
    return wxString::FromUTF8(value);
  }
  // The stored number of `key`, or -1.
  static long StoredNumber(const char* key) {
    long value = -1;
    Settings().Read(key, &value);
    return value;
  }

  void Open() {
    window = OpenWindow();
    ASSERT_NE(window, nullptr);
  }
  // Closes the window and opens it again, as the player restarting does.
  void Restart() {
    CloseWindow(window);
    window = nullptr;
    Open();
  }

  // Chooses the entry `name` of `list` as the user does, once it is
  // listed: the lists fill once the MIDI system's client is open, which a
  // busy server may take a moment over.
  static ::testing::AssertionResult ChooseListed(PortList* list, const std::string& name) {
    const wxString entry = wxString::FromUTF8(name);
    ::testing::AssertionResult listed =
        WaitFor([&] { return list->FindString(entry, true) >= 0; }, name + " listed");
    if (listed) ChooseEntry(list, list->FindString(entry, true));
    return listed;
  }

  wxString StatusLine() const { return StatusLineOf(window); }
  PortList* InputList() const { return FindControl<PortList>(window, AppWindow::ID_INPUT_PORT); }
  PortList* OutputList() const { return FindControl<PortList>(window, AppWindow::ID_OUTPUT_PORT); }
  wxSlider* Slider(int id) const { return FindControl<wxSlider>(window, id); }
  // The text beside a slider.
  wxString Readout(int id) const { return FindControl<wxTextCtrl>(window, id)->GetValue(); }
  wxTextCtrl* Entry(int string) const {
    return FindControl<wxTextCtrl>(window, AppWindow::ID_TUNING_FIRST + string);
  }
  wxTextCtrl* VelocityEntry(int string) const {
    return FindControl<wxTextCtrl>(window, AppWindow::ID_STRING_VELOCITY_FIRST + string);
  }
  // What the string monitor shows of the string's last note.
  wxString LastNote(int string) const {
    return FindControl<PaintedText>(window, AppWindow::ID_MONITOR_FIRST + string)->GetLabel();
  }
  wxChoice* Preset() const { return FindControl<wxChoice>(window, AppWindow::ID_TUNING_PRESET); }
  wxSpinCtrl* FirstChannel() const {
    return FindControl<wxSpinCtrl>(window, AppWindow::ID_FIRST_CHANNEL);
  }
  // Types `text` into an entry as the player does, over what it held.
  static void TypeInto(wxTextCtrl* entry, const wxString& text) {
    entry->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return entry->HasFocus(); }, "the focus in the entry"));
    entry->SelectAll();
    wxUIActionSimulator keys;
    keys.Char(WXK_DELETE);
    ASSERT_TRUE(WaitFor([&] { return entry->GetValue().empty(); }, "the entry emptied"));
    if (!text.empty()) keys.Text(text.utf8_str());
    ASSERT_TRUE(WaitFor([&] { return entry->GetValue() == text; }, "the entry showing the text"));
  }
  // One column of the sent notes, strings 0 to 5: "[0][1][][]...".
  wxString Column(int column) const {
    wxString text;
    for (int s = 0; s < kStringCount; ++s) text += "[" + window->SentText(column, s) + "]";
    return text;
  }

  AppWindow* window = nullptr;
};
