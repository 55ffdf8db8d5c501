// The road of the notes through the real window, in whichever MIDI system
// the tests run in (a private jackd, PipeWire, a real ALSA sequencer): the
// tuning typed in, both filters, a chord with a ghost note and a soft note,
// the chord in the grid, and the release of every string.
#include <gtest/gtest.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "AppWindow.h"
#include "Clock.h"
#include "Guitar.h"
#include "MidiThread.h"
#include "support/DroppedDChord.h"
#include "support/MidiPorts.h"
#include "support/Wait.h"
#include "support/WindowFixture.h"
#include "support/WindowHarness.h"

namespace {

class RoadTest : public WindowFixture {
 protected:
  static std::vector<std::string> Received(TestReceiver& receiver, std::size_t count) {
    return ::Received(receiver, count, 0.2);
  }
};

TEST_F(RoadTest, TunedChordThroughTheFiltersAndItsRelease) {
  TestGuitar guitar;
  TestReceiver receiver;
  Remember(guitar);
  Remember(receiver);
  Open();
  ASSERT_TRUE(WaitFor([&] { return guitar.Connections().size() == 1; }, "the guitar opened"));
  ASSERT_TRUE(WaitFor([&] { return receiver.Connections().size() == 1; }, "the receiver opened"));

  // Dropped D on string 6, typed as the user does; 100 ms and 60.
  FindControl<wxTextCtrl>(window, AppWindow::ID_TUNING_FIRST + 5)->SetValue("d1");
  MoveSlider(FindControl<wxSlider>(window, AppWindow::ID_MIN_LENGTH), 100);
  MoveSlider(FindControl<wxSlider>(window, AppWindow::ID_MIN_VELOCITY), 60);
  ASSERT_EQ(window->Engine()->GetTuning(5), 38);

  guitar.SendTogether(DroppedDChord());
  ASSERT_EQ(Received(receiver, kDroppedDChordSent.size()), kDroppedDChordSent);
  // Timed from the frame the chord went out at: on a loaded machine the
  // guitar's cycle may run well after that frame's time.
  const double played = guitar.LastSentTime();
  EXPECT_GE(receiver.Messages().front().time - played, 0.1) << "held back by the minimum length";
  ASSERT_TRUE(WaitFor([&] { return !window->SentText(25, 5).empty(); }, "the chord shown"));
  EXPECT_EQ(Column(25), "[][][4][][2][3]");

  receiver.Clear();
  ReleaseDroppedDChord(guitar);
  EXPECT_EQ(Received(receiver, kDroppedDReleaseSent.size()), kDroppedDReleaseSent);
  EXPECT_EQ(Column(25), "[][][4][][2][3]") << "a release is not a chord";
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTests(argc, argv); }
