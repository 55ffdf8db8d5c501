// The routing panel on its own, in a frame of the test's own, over a MIDI
// system of the test's own: how often it reads the port lists when it is
// told of changes. What the lists show and what they open is the real
// window's (WindowTest, PortsTest).
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>

#include "MidiSystemChoice.h"
#include "MidiThread.h"
#include "PanelHost.h"
#include "RefreshPacer.h"
#include "RoutingPanel.h"
#include "Settings.h"
#include "support/FakeBackend.h"
#include "support/RecordingCallback.h"
#include "support/Wait.h"
#include "support/WindowHarness.h"

namespace {

class QuietHost : public PanelHost {
 public:
  void SetStatus(int, const wxString&) override {}
  void SettingSaved(bool) override {}
  void FitContent() override {}
  int ContentRoom() const override { return 4000; }
};

// Another program making a hundred ports at once tells a hundred times:
// the panel reads the lists once at the first word and once more when the
// pacer's gap is over, not once a word.
TEST(RoutingPanelNews, ABurstOfNewsIsOneLookNowAndOneAfterTheGap) {
  FakeBackends backends;
  RecordingCallback callback;
  auto engine = std::make_unique<MidiThread>(&callback, backends);
  ASSERT_TRUE(engine->InitMidi());
  FakeBackend* system = backends.Last();
  ASSERT_NE(system, nullptr);
  system->SetPorts(Direction::Input, {"Guitar:out"});
  system->SetPorts(Direction::Output, {"Game:in"});
  Settings settings;
  QuietHost host;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "routing");
  auto* panel = new RoutingPanel(frame, engine->Ports(), MidiSystemKind::Alsa, settings, host);
  // Well past the gap since the panel's first look, as a burst comes.
  const double quiet = 1.5 * RefreshPacer::kMinGap;
  EXPECT_TRUE(HoldsFor([] { return true; }, "a quiet while", quiet));

  const std::size_t before = system->PortReads();
  for (int word = 0; word < 100; ++word) panel->News(MidiNews{MidiNews::Kind::PortsChanged});
  EXPECT_EQ(system->PortReads() - before, 2u) << "both lists read once at the first word";
  EXPECT_TRUE(WaitForValue([&] { return system->PortReads() - before; }, std::size_t{4},
                           "both lists read once more after the gap"));
  EXPECT_TRUE(HoldsFor([&] { return system->PortReads() - before == 4; }, "no more looks", quiet));

  panel->ForgetPorts();
  frame->Destroy();
  callback.Release();
  engine.reset();
}

// A port that is listed but refused the connection (the system did not
// answer in time, say) is tried again soon by itself: no news of the ports
// need come for it.
TEST(RoutingPanelRetry, APortThatRefusedIsTriedAgainWithoutNews) {
  FakeBackends backends;
  RecordingCallback callback;
  auto engine = std::make_unique<MidiThread>(&callback, backends);
  ASSERT_TRUE(engine->InitMidi());
  FakeBackend* system = backends.Last();
  ASSERT_NE(system, nullptr);
  system->SetPorts(Direction::Output, {"Game:in"});  // and no input to read
  Settings settings;
  ASSERT_TRUE(settings.Write(
      PortKey(engine->Ports().Current().value_or(MidiSystemKind::Auto), Direction::Output),
      std::string("Game:in")));
  system->RefuseConnections(1);
  QuietHost host;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "routing");
  auto* panel = new RoutingPanel(frame, engine->Ports(), MidiSystemKind::Alsa, settings, host);
  EXPECT_TRUE(WaitForValue([&] { return system->Connected(Direction::Output); },
                           std::string("Game:in"), "the refused port tried again and connected"));

  panel->ForgetPorts();
  frame->Destroy();
  callback.Release();
  engine.reset();
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTests(argc, argv); }
