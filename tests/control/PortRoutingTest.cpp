// The routing over a MIDI system of the test's own, with the real store in
// a temporary home: what it opens, waits for and remembers as ports come
// and go, what it tells its view, and how often it reads the lists. What
// the wire shows stays with the real ports (the window's tests, the box's).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MidiSystem.h"
#include "MidiSystemChoice.h"
#include "PortRouting.h"
#include "RefreshPacer.h"
#include "Settings.h"
#include "support/FakeBackend.h"
#include "support/TempHome.h"

namespace {

constexpr Direction kIn = Direction::Input;
constexpr Direction kOut = Direction::Output;

// What the routing told, as a log a test reads.
class RecordingView : public PortRouting::View {
 public:
  void ShowStatus(Direction direction, const std::string& text) override {
    status[direction == kIn ? 0 : 1] = text;
  }
  void ShowSystemStatus(const std::string& text) override { system = text; }
  void Connected(Direction direction, const std::string& name, bool opened) override {
    connected.push_back(std::string(direction == kIn ? "in " : "out ") + name +
                        (opened ? "" : " refused"));
  }
  void SettingSaved(bool saved) override { saves += saved ? 1 : 0; }
  void WakeAt(double at) override { wakeAt = at; }

  std::string status[2];
  std::string system;
  std::vector<std::string> connected;
  int saves = 0;
  double wakeAt = -1;
};

// The news the system tells, kept for the test to hand to the routing as
// its owner would.
class KeptNews : public IMidiNews {
 public:
  void OnMidiNews(const MidiNews& news) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_news.push_back(news);
  }
  std::vector<MidiNews> Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_news, {});
  }

 private:
  std::mutex m_mutex;
  std::vector<MidiNews> m_news;
};

class PortRoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backends.SetPorts(kIn, {"Guitar:out 24:0"});
    backends.SetPorts(kOut, {"Game:in 28:0"});
    system = std::make_unique<MidiSystem>(MidiInput{}, &news, backends);
    ASSERT_TRUE(system->Create(MidiSystemKind::Alsa));
  }
  void Start() {
    routing = std::make_unique<PortRouting>(*system, MidiSystemKind::Alsa, settings, view);
    routing->Start();
  }
  // Hands what the system told to the routing, as its owner does, and
  // wakes it when it asks, as the owner's timer would once the time came.
  void Deliver() {
    for (const MidiNews& word : news.Take()) {
      if (routing->HandOver(word)) routing->News(word);
    }
    if (view.wakeAt >= 0) routing->Wake();
  }
  std::string Stored(const std::string& key) {
    std::string value = "(nothing)";
    Settings().Read(key, &value);
    return value;
  }
  FakeBackend& Fake() { return *backends.Last(); }

  TempHome home;
  FakeBackends backends;
  KeptNews news;
  std::unique_ptr<MidiSystem> system;
  Settings settings;
  RecordingView view;
  std::unique_ptr<PortRouting> routing;
};

TEST_F(PortRoutingTest, AFirstStartReadsTheFirstInputAndSendsNowhere) {
  Start();
  EXPECT_EQ(Fake().Connected(kIn), "Guitar:out 24:0");
  EXPECT_EQ(Fake().Connected(kOut), "");
  EXPECT_EQ(view.status[1], "No output port chosen; nothing is sent");
  // The first port read while nothing was chosen is remembered.
  EXPECT_EQ(Stored("AlsaInputPort"), "Guitar:out 24:0");
  EXPECT_EQ(Stored("AlsaOutputPort"), "(nothing)");
}

// A port kept by name is waited for while it is away, and connected when it
// comes, under other sequencer numbers too; it is told once each way.
TEST_F(PortRoutingTest, ARememberedPortIsWaitedForAndConnectedWhenItComes) {
  settings.Write("AlsaOutputPort", "Adapter:in 30:0");
  Start();
  EXPECT_EQ(Fake().Connected(kOut), "");
  EXPECT_EQ(view.status[1], "Output port 'Adapter:in 30:0' is gone; waiting for it");
  EXPECT_EQ(routing->Selection(kOut), -1) << "nothing shown as chosen while waiting";

  backends.SetPorts(kOut, {"Game:in 28:0", "Adapter:in 32:0"});
  Deliver();
  EXPECT_EQ(Fake().Connected(kOut), "Adapter:in 32:0");
  EXPECT_EQ(view.status[1], "");
  EXPECT_EQ(routing->Selection(kOut), 2);
  EXPECT_EQ(routing->Entries(kOut),
            (std::vector<std::string>{"(none)", "Game:in 28:0", "Adapter:in 32:0"}));
  // Standing in for nothing: the stored name is the player's, kept as it was.
  EXPECT_EQ(Stored("AlsaOutputPort"), "Adapter:in 30:0");
}

// The receiver quits: the connection is dropped, the port waited for and
// taken back when it returns; nothing else is chosen meanwhile.
TEST_F(PortRoutingTest, APortThatGoesIsWaitedForAndTakenBack) {
  settings.Write("AlsaOutputPort", "Game:in 28:0");
  Start();
  ASSERT_EQ(Fake().Connected(kOut), "Game:in 28:0");
  backends.SetPorts(kOut, {"Synth:in 40:0"});
  Deliver();
  EXPECT_EQ(Fake().Connected(kOut), "");
  EXPECT_EQ(view.status[1], "Output port 'Game:in 28:0' is gone; waiting for it");

  backends.SetPorts(kOut, {"Synth:in 40:0", "Game:in 29:0"});
  Deliver();
  EXPECT_EQ(Fake().Connected(kOut), "Game:in 29:0");
  EXPECT_EQ(view.connected, (std::vector<std::string>{"in Guitar:out 24:0", "out Game:in 28:0",
                                                      "out Game:in 29:0"}));
}

// Another program making a hundred ports tells a hundred times: one word
// reaches the owner until the routing looks, and the lists are read once
// now and once after the pacer's gap, not once a word.
TEST_F(PortRoutingTest, ABurstOfNewsIsOneLookNowAndOneAfterTheGap) {
  Start();
  const std::size_t before = Fake().PortReads();
  int handed = 0;
  const MidiNews word{MidiNews::Kind::PortsChanged, system->Client()};
  for (int i = 0; i < 100; ++i) handed += routing->HandOver(word) ? 1 : 0;
  EXPECT_EQ(handed, 1) << "one word handed over until the next look";
  routing->News(word);
  routing->News(word);
  EXPECT_EQ(Fake().PortReads() - before, 0u) << "news within the gap since start-up's look waits";
  EXPECT_GT(view.wakeAt, 0) << "a look is due after the gap";
  for (int i = 0; i < 100; ++i) routing->News(word);
  routing->Wake();
  EXPECT_EQ(Fake().PortReads() - before, 2u) << "both lists read once";
  EXPECT_LT(view.wakeAt, 0) << "nothing more due";
  EXPECT_TRUE(routing->HandOver(word)) << "after a look, news is handed over again";
}

// A choice by name (a command line's) is stored as the player's choice,
// under the system's key and the earlier one, and connected when listed;
// an empty name is "(none)": nothing sent, also after a restart.
TEST_F(PortRoutingTest, AChoiceByNameIsStoredAndConnected) {
  Start();
  EXPECT_TRUE(routing->ChooseName(kOut, "GAME:in 28:0"));
  EXPECT_EQ(Stored("AlsaOutputPort"), "GAME:in 28:0");
  EXPECT_EQ(Stored("OutputPort"), "GAME:in 28:0");
  EXPECT_EQ(Fake().Connected(kOut), "Game:in 28:0");

  EXPECT_TRUE(routing->ChooseName(kOut, ""));
  EXPECT_EQ(Stored("AlsaOutputPort"), "");
  EXPECT_EQ(Fake().Connected(kOut), "");
  EXPECT_EQ(routing->Selection(kOut), 0);

  routing.reset();
  Start();
  EXPECT_EQ(Fake().Connected(kOut), "") << "\"(none)\" stays chosen through a restart";
}

// The system gone: one word for it instead of the ports' own, nothing
// listed; back, the ports that were open are taken again.
TEST_F(PortRoutingTest, TheSystemGoneAndBack) {
  settings.Write("AlsaOutputPort", "Game:in 28:0");
  Start();
  ASSERT_EQ(Fake().Connected(kOut), "Game:in 28:0");
  Fake().SetAvailable(false);
  routing->News(MidiNews{MidiNews::Kind::SystemGone, system->Client()});
  EXPECT_EQ(view.system, "ALSA sequencer not found");
  EXPECT_EQ(routing->Entries(kOut), (std::vector<std::string>{"(none)"}));
  EXPECT_EQ(view.status[1], "");

  Fake().SetAvailable(true);
  routing->News(MidiNews{MidiNews::Kind::SystemBack, system->Client()});
  EXPECT_EQ(view.system, "");
  EXPECT_EQ(Fake().Connected(kOut), "Game:in 28:0");
}

}  // namespace
