// Learning the guitar in the real window, with real ports and the real
// settings store: the open strings of a guitar on channels 11 to 16 set it
// up, and Escape, Cancel or closing the window while learning leave every
// setting as it was.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <optional>
#include <string>
#include <vector>

#include "AppWindow.h"
#include "LearnPanel.h"
#include "MidiThread.h"
#include "Settings.h"
#include "WindowPlace.h"
#include "support/MidiPorts.h"
#include "support/Wait.h"
#include "support/WindowFixture.h"
#include "support/WindowHarness.h"

namespace {

// The open strings of drop D, low to high, on channels 16 (string 6) to 11.
const struct {
  int channel, note;
} kDropD[] = {{16, 38}, {15, 45}, {14, 50}, {13, 55}, {12, 59}, {11, 64}};
const char* const kDropDNames[kStringCount] = {"e3", "b2", "g2", "d2", "a1", "d1"};

class LearnWindowTest : public WindowFixture {
 protected:
  wxTextCtrl* Entry(int string) const {
    return FindControl<wxTextCtrl>(window, AppWindow::ID_TUNING_FIRST + string);
  }
  wxSpinCtrl* FirstChannel() const {
    return FindControl<wxSpinCtrl>(window, AppWindow::ID_FIRST_CHANNEL);
  }
  wxString Message() const {
    return FindControl<wxStaticText>(window, AppWindow::ID_LEARN_MESSAGE)->GetLabel();
  }
  wxString Step() const {
    return FindControl<wxStaticText>(window, AppWindow::ID_LEARN_STEP)->GetLabel();
  }
  wxString Heard(int string) const {
    return FindControl<wxStaticText>(window, AppWindow::ID_LEARN_FIRST + string)->GetLabel();
  }
  bool Learning() const { return window->Learn()->Learning() && window->Learn()->IsShown(); }
  void Press(int id) {
    auto* button = FindControl<wxButton>(window, id);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsEnabled());
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  wxSlider* LengthSlider() const { return FindControl<wxSlider>(window, AppWindow::ID_MIN_LENGTH); }
  // A key as the player presses it, with the focus on `control`, which is
  // no button.
  ::testing::AssertionResult Key(wxWindow* control, int key, int modifiers = wxMOD_NONE) {
    control->SetFocus();
    ::testing::AssertionResult focused =
        WaitFor([&] { return HoldsFocus(control); }, "the focus on the control");
    if (!focused) return focused;
    wxUIActionSimulator keys;
    keys.Char(key, modifiers);
    return ::testing::AssertionSuccess();
  }
  // Opens the window reading the guitar and sending to the receiver.
  void OpenWith(TestGuitar& guitar, TestReceiver& receiver) {
    Remember(guitar);
    Remember(receiver);
    Open();
    ASSERT_TRUE(WaitForPeersConnected(guitar, receiver));
  }
  void PlayDropD(TestGuitar& guitar, int velocity = 100) {
    for (const auto& string : kDropD) guitar.NoteOn(string.channel, string.note, velocity);
  }
  std::vector<std::string> StoredTunings() const {
    std::vector<std::string> names;
    for (int s = 0; s < kStringCount; ++s)
      names.push_back(Stored(("Tuning" + std::to_string(s)).c_str()).utf8_string());
    return names;
  }
};

// Ctrl+L, the six open strings of a drop-D guitar on channels 11 to 16 (a
// note-off with no note-on and another source's note among them), the
// softest pick of two strings, then Enter: the first channel, the six
// tunings and the two strings' minimum velocities are stored, nothing was
// sent meanwhile, and a fret then plays as it should.
TEST_F(LearnWindowTest, LearnsADropDGuitarOnChannels11To16) {
  TestGuitar guitar;
  TestReceiver receiver;
  ASSERT_NO_FATAL_FAILURE(OpenWith(guitar, receiver));
  ASSERT_TRUE(Key(LengthSlider(), 'l', wxMOD_CONTROL));
  ASSERT_TRUE(WaitFor([&] { return Learning(); }, "learning to begin"));
  EXPECT_EQ(Step(), "Play each open string once");
  EXPECT_EQ(Message(), "");

  guitar.NoteOff(13, 70);      // a note-off with no note-on
  guitar.NoteOn(16, 41, 100);  // string 6 fretted by mistake first
  PlayDropD(guitar);
  EXPECT_TRUE(WaitForValue([&] { return FirstChannel()->GetValue(); }, 11, "first channel 11"));
  for (int s = 0; s < kStringCount; ++s)
    EXPECT_TRUE(WaitForValue([&] { return Entry(s)->GetValue(); }, wxString(kDropDNames[s]),
                             "string " + std::to_string(s + 1) + " tuned"));
  EXPECT_EQ(FindControl<wxChoice>(window, AppWindow::ID_TUNING_PRESET)->GetStringSelection(),
            "Drop D");
  EXPECT_EQ(Heard(5), "channel 16\nd1");
  EXPECT_EQ(Stored("FirstChannel"), "11") << "set and stored at once";
  EXPECT_EQ(StoredTunings(), std::vector<std::string>(kDropDNames, kDropDNames + kStringCount));
  EXPECT_EQ(window->Engine()->GetTuning(5), 38);

  guitar.NoteOn(3, 72, 100);  // another source, on a channel that is no string of the guitar
  EXPECT_TRUE(WaitForValue(
      [&] { return Message(); },
      wxString::FromUTF8("Notes on channel 3 are not the guitar's (channels 11\u201316): not "
                         "counted."),
      "the other source's note not counted"));

  Press(AppWindow::ID_LEARN_NEXT);
  EXPECT_EQ(Step(), "Now pick each string as softly as you still want it heard");
  guitar.NoteOn(16, 38, 30);
  guitar.NoteOn(16, 40, 22);  // a fret counts too
  guitar.NoteOn(11, 64, 50);
  EXPECT_TRUE(WaitForValue([&] { return Message(); }, wxString("2 of 6 strings picked."),
                           "two strings picked"));
  EXPECT_EQ(Heard(5), "softest 22\nmin 21");
  EXPECT_EQ(receiver.Count(), 0u) << "nothing is sent while learning";

  // Enter with the focus on no button ends it.
  ASSERT_TRUE(Key(LengthSlider(), WXK_RETURN));
  ASSERT_TRUE(WaitFor([&] { return !Learning(); }, "Enter to end learning"));
  EXPECT_EQ(Stored("FirstChannel"), "11");
  EXPECT_EQ(StoredTunings(), std::vector<std::string>(kDropDNames, kDropDNames + kStringCount));
  EXPECT_EQ(Stored("MinVelocity5"), "21");
  EXPECT_EQ(Stored("MinVelocity0"), "49");
  EXPECT_EQ(Stored("MinVelocity1"), "<absent>") << "a string not picked keeps following";
  EXPECT_EQ(window->Engine()->GetStringMinVelocity(5), 21);
  EXPECT_EQ(window->Status(AppWindow::SLOT_LEARN), "") << "all six set: nothing to say";
  EXPECT_EQ(receiver.Count(), 0u);

  guitar.NoteOn(16, 38 + 3, 100);  // string 6, fret 3 of drop D: 43 in standard
  ASSERT_TRUE(WaitFor([&] { return receiver.Count() >= 2; }, "the fret's two messages"));
  EXPECT_EQ(receiver.HexMessages(),
            (std::vector<std::string>{"F0 08 40 0A 01 06 2B F7", "F0 08 40 0A 05 06 6E F7"}));
  EXPECT_TRUE(WaitForValue([&] { return StatusLine(); }, wxString(),
                           "a note sent on a string to clear the word about channel 3"));

  Restart();
  EXPECT_EQ(FirstChannel()->GetValue(), 11);
  EXPECT_EQ(Entry(5)->GetValue(), "d1");
}

// Escape, Cancel or closing the window after the strings were set puts
// back every setting as it was before learning: the first channel, each
// entry as it was typed (an octave name in capitals, a name that is no
// note), the engine and the store. Learning begun with no input port says
// so.
TEST_F(LearnWindowTest, EscapeCancelOrClosingLeaveEverySettingAsItWas) {
  const char* const ends[] = {"Escape", "Cancel", "closing the window"};
  for (const char* end : ends) {
    SCOPED_TRACE(end);
    CloseWindow(window);
    window = nullptr;
    Settings().Write("FirstChannel", 1L);
    Settings().Write("Tuning0", std::string("E3"));
    Settings().Write("Tuning3", std::string("q7"));
    Settings().Write("MinVelocity5", 12L);
    // "(none)" for the input: in every MIDI world, with a sequencer's Midi
    // Through port there too, learning begins with no input port open.
    for (const char* key : {"InputPort", "AlsaInputPort", "JackInputPort"})
      Settings().Write(key, std::string());
    TestReceiver receiver;
    Remember(receiver);
    Open();
    Press(AppWindow::ID_LEARN);
    ASSERT_TRUE(Learning());
    EXPECT_EQ(Message(), "No input port is open: pick the guitar in Input, then play.");
    TestGuitar guitar;
    ASSERT_TRUE(ChooseListed(InputList(), guitar.Name()));
    ASSERT_TRUE(WaitForPeersConnected(guitar, receiver));
    PlayDropD(guitar);
    ASSERT_TRUE(WaitForValue([&] { return Stored("Tuning3"); }, wxString("d2"), "learned"));
    EXPECT_EQ(Stored("FirstChannel"), "11");

    if (end == ends[0]) {
      ASSERT_TRUE(Key(LengthSlider(), WXK_ESCAPE));
      ASSERT_TRUE(WaitFor([&] { return !Learning(); }, "Escape to cancel"));
    } else if (end == ends[1]) {
      Press(AppWindow::ID_LEARN_CANCEL);
    } else {
      CloseWindow(window);
      window = nullptr;
      Open();
    }
    EXPECT_FALSE(Learning());
    ASSERT_NE(window, nullptr) << "Escape while learning does not close the window";
    EXPECT_EQ(Stored("FirstChannel"), "1");
    EXPECT_EQ(Stored("Tuning0"), "E3");
    EXPECT_EQ(Stored("Tuning3"), "q7");
    EXPECT_EQ(Stored("Tuning5"), "e1");
    EXPECT_EQ(Stored("MinVelocity5"), "12");
    EXPECT_EQ(FirstChannel()->GetValue(), 1);
    EXPECT_EQ(Entry(0)->GetValue(), "E3");
    EXPECT_EQ(Entry(3)->GetValue(), "q7");
    EXPECT_EQ(window->Engine()->GetFirstChannel(), 1);
    EXPECT_EQ(window->Engine()->GetTuning(3), 50) << "a name that is no note leaves d2";
    EXPECT_EQ(window->Engine()->GetTuning(5), 40);
    EXPECT_EQ(receiver.Count(), 0u) << "nothing was sent while learning";
  }
}

// The learning step grows the window, and its end gives the room back:
// after Escape, Cancel or Done the window has the size it had before, and
// that size is the one remembered, also when the window closes while the
// step shows. A size the player gave it meanwhile stays, and is remembered.
TEST_F(LearnWindowTest, TheStepGivesTheWindowBackAsItWas) {
  const char* const ends[] = {"Escape", "Cancel", "Done", "closing the window"};
  for (const bool resized : {false, true}) {
    for (const char* end : ends) {
      SCOPED_TRACE(std::string(end) + (resized ? ", resized meanwhile" : ""));
      Restart();
      // As small as it goes, whatever the case before left.
      const wxSize before = window->GetMinSize();
      window->SetSize(before);
      ASSERT_TRUE(WaitForValue([&] { return window->GetSize(); }, before, "the smallest size"));
      ASSERT_TRUE(Key(LengthSlider(), 'l', wxMOD_CONTROL));
      ASSERT_TRUE(WaitFor([&] { return Learning(); }, "learning to begin"));
      ASSERT_TRUE(WaitFor([&] { return window->GetSize().y > before.y; }, "the window grown"));
      wxSize expected = before;
      if (resized) {
        expected = window->GetSize() + wxSize(30, 40);
        window->SetSize(expected);
        ASSERT_TRUE(WaitForValue([&] { return window->GetSize(); }, expected, "resized"));
      }
      if (end == ends[0]) {
        ASSERT_TRUE(Key(LengthSlider(), WXK_ESCAPE));
      } else if (end == ends[1]) {
        Press(AppWindow::ID_LEARN_CANCEL);
      } else if (end == ends[2]) {
        Press(AppWindow::ID_LEARN_DONE);
      }
      if (end != ends[3]) {
        ASSERT_TRUE(WaitFor([&] { return !Learning(); }, "learning ended"));
        EXPECT_TRUE(WaitForValue([&] { return window->GetSize(); }, expected, "the size"));
      }
      CloseWindow(window);
      window = nullptr;
      const std::optional<WindowPlace> place =
          ParseWindowPlace(Stored("WindowPlace").utf8_string());
      ASSERT_TRUE(place.has_value()) << Stored("WindowPlace");
      EXPECT_EQ(wxSize(place->normal.width, place->normal.height), expected)
          << Stored("WindowPlace");
      Open();
      EXPECT_TRUE(WaitForValue([&] { return window->GetSize(); }, expected, "the size reopened"));
    }
  }
}

// Done before six strings were heard sets those heard and says so; every
// string on one channel stops the learning with the guitar's setting to
// change, and Done then sets nothing.
TEST_F(LearnWindowTest, DoneWithFewerStringsOrOneChannelSaysWhatWasSet) {
  TestGuitar guitar;
  TestReceiver receiver;
  ASSERT_NO_FATAL_FAILURE(OpenWith(guitar, receiver));
  Press(AppWindow::ID_LEARN);
  for (int i = 0; i < 4; ++i) guitar.NoteOn(kDropD[i].channel, kDropD[i].note, 100);
  ASSERT_TRUE(WaitForValue([&] { return Message(); }, wxString("4 of 6 strings heard."),
                           "four strings heard"));
  EXPECT_FALSE(FindControl<wxButton>(window, AppWindow::ID_LEARN_NEXT)->IsEnabled());
  Press(AppWindow::ID_LEARN_DONE);
  EXPECT_FALSE(Learning());
  EXPECT_EQ(Stored("FirstChannel"), "11");
  EXPECT_EQ(StoredTunings(), (std::vector<std::string>{"e3", "b2", "g2", "d2", "a1", "d1"}));
  EXPECT_EQ(StatusLine(), wxString::FromUTF8("Only 4 of 6 strings were heard: learned strings "
                                             "3\u20136 (first channel 11); the others are as "
                                             "they were."));

  Press(AppWindow::ID_LEARN);
  EXPECT_EQ(StatusLine(), "") << "learning again forgets the word";
  for (int note : {40, 45, 50, 55, 59}) guitar.NoteOn(11, note, 100);
  ASSERT_TRUE(WaitForValue([&] { return Message(); },
                           wxString("Your guitar sends every string on one channel: switch it to "
                                    "one channel per string"),
                           "every string on one channel"));
  Press(AppWindow::ID_LEARN_DONE);
  EXPECT_EQ(StatusLine(),
            "Nothing was learned. Your guitar sends every string on one channel: switch it to "
            "one channel per string.");
  EXPECT_EQ(Stored("Tuning0"), "e3");
  EXPECT_EQ(receiver.Count(), 0u);
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTests(argc, argv); }
