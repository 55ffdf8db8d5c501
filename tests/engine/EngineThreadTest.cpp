// The engine's own decisions, with a MIDI system of the test's own behind
// the seam: when the worker wakes, what a full ring and refused messages
// count, what a stop does, what news of the system does to the open ports.
// No server and no wire: what only the wire shows is EngineMidiTest's.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "MidiSystem.h"
#include "MidiThread.h"
#include "support/FakeBackend.h"
#include "support/NewsLog.h"
#include "support/RecordingCallback.h"
#include "support/Wait.h"

namespace {

const char kGuitar[] = "Guitar:out";
const char kReceiver[] = "Game:in";

class EngineThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<MidiThread>(&callback, backends);
    ASSERT_TRUE(engine->InitMidi());
    system = backends.Last();
    ASSERT_NE(system, nullptr);
    system->SetPorts(Direction::Input, {kGuitar});
    system->SetPorts(Direction::Output, {kReceiver});
  }
  void TearDown() override {
    callback.Release();
    engine.reset();
  }

  void OpenPortsAndRun() {
    ASSERT_TRUE(engine->Ports().Open(Direction::Input, kGuitar));
    ASSERT_TRUE(engine->Ports().Open(Direction::Output, kReceiver));
    ASSERT_TRUE(engine->Start());
  }
  ::testing::AssertionResult Received(std::size_t count) {
    if (system->WaitForSent(count, kPatience)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << count << " messages expected, " << system->Received().size() << " came";
  }
  // Two notes on one string: the second closes the first's chord at once,
  // in the middle of a pass, where a held callback keeps the worker.
  ::testing::AssertionResult HoldWorkerInAPass() {
    callback.Hold();
    system->Play({0x90, 69, 100});
    system->Play({0x90, 71, 100});
    return WaitFor([&] { return callback.InReport(); }, "the worker held in its report");
  }

  FakeBackends backends;
  RecordingCallback callback;
  std::unique_ptr<MidiThread> engine;
  FakeBackend* system = nullptr;
};

// The worker sleeps with no time limit when it has nothing to do: what
// comes in, and a shorter delay, must wake it.
TEST_F(EngineThreadTest, AnIdleWorkerWakesForInputAndForAShorterDelay) {
  OpenPortsAndRun();
  ASSERT_TRUE(HoldsFor([&] { return system->Received().empty(); }, "the worker long asleep", 0.3));
  system->Play({0x90, 69, 100});
  ASSERT_TRUE(Received(2));

  engine->SetMinLength(60000);
  system->Play({0x91, 60, 100});
  EXPECT_TRUE(
      HoldsFor([&] { return system->Received().size() == 2; }, "the note held for a minute", 0.2));
  engine->SetMinLength(0);
  ASSERT_TRUE(Received(4));
  EXPECT_EQ(system->HexReceived()[2], "F0 08 40 0A 01 02 3C F7");
}

// A note that comes after the worker emptied the ring but before it told
// that its queue is empty finds the worker not idle, so nothing wakes it:
// the worker looks at the ring once more before it sleeps.
TEST_F(EngineThreadTest, ANoteThatComesAsTheWorkerGoesIdleIsNotLeftWaiting) {
  engine->SetMinLength(50);
  std::atomic<double> firstDue{HUGE_VAL};
  bool played = false;
  engine->SetRingEmptiedHook([&](bool workerIdle) {
    // The pass that handles the first event, and so empties its queue, while
    // the input side takes the worker for busy and would not wake it.
    if (!played && !workerIdle && EngineClock() > firstDue.load()) {
      played = true;
      system->Play({0x91, 60, 100});
    }
  });
  OpenPortsAndRun();
  // The string monitor tells the window of this one, and of no other note
  // until the window has looked: no news of the monitor wakes the worker.
  system->Play({0x92, 60, 100});
  ASSERT_TRUE(WaitFor([&] { return callback.Chords() == 1; }, "the first note's chord told"));
  firstDue = EngineClock() + 0.05;
  // A release: it opens no chord, whose end would wake the worker anyway.
  system->Play({0x80, 69, 0});
  ASSERT_TRUE(Received(5)) << "the last note left waiting for the next input";
  const std::vector<std::string> sent = system->HexReceived();
  EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()),
            (std::vector<std::string>{"F0 08 40 0A 01 01 40 F7", "F0 08 40 0A 01 02 3C F7",
                                      "F0 08 40 0A 05 02 6E F7"}));
}

// More input than the ring holds while the worker cannot take it: exactly
// what the ring holds is kept, the rest is dropped and counted, and the
// window is told.
TEST_F(EngineThreadTest, ABurstThatFillsTheRingIsCountedAndReported) {
  engine->SetMinLength(0);
  OpenPortsAndRun();
  ASSERT_TRUE(HoldWorkerInAPass());
  const int burst = 5000;
  for (int i = 0; i < burst; ++i)
    system->Play({0x92, static_cast<unsigned char>(55 + i % 12), 100});
  const std::uint64_t expected = burst - MidiThread::kInputRingSize;
  EXPECT_EQ(engine->RingOverflows(), expected);
  callback.Release();
  EXPECT_TRUE(WaitForValue([&] { return callback.Dropped(); }, expected, "the drops reported"));
}

// Under a long delay the worker sleeps until its oldest note falls due,
// and nothing it is told of new input wakes it sooner: a ring filling up
// must, or a burst longer than the ring would be lost while it sleeps.
// Each batch fills the ring past a quarter and then waits for the worker
// to have emptied it.
TEST_F(EngineThreadTest, ABurstLongerThanTheRingUnderALongDelayIsKept) {
  engine->SetMinLength(60000);
  std::atomic<int> emptied{0};
  engine->SetRingEmptiedHook([&](bool) { ++emptied; });
  OpenPortsAndRun();
  system->Play({0x90, 69, 100});
  ASSERT_TRUE(WaitFor([&] { return emptied.load() > 0; }, "the first note taken"));
  const int batch = static_cast<int>(MidiThread::kInputRingSize / 4) + 100;
  const int batches = static_cast<int>(MidiThread::kInputRingSize) / batch + 2;
  for (int b = 0; b < batches; ++b) {
    const int before = emptied.load();
    for (int i = 0; i < batch; ++i)
      system->Play({static_cast<unsigned char>(0x90 | (i % 5)), 69, 100});
    ASSERT_TRUE(WaitFor([&] { return emptied.load() > before; }, "the worker woken by the ring"))
        << "batch " << b;
  }
  EXPECT_EQ(engine->RingOverflows(), 0u);
}

// Messages the system refuses are counted, and the window is told the count;
// the engine carries on.
TEST_F(EngineThreadTest, MessagesTheSystemRefusesAreCountedAndReported) {
  engine->SetMinLength(0);
  OpenPortsAndRun();
  system->RefuseSends(true);
  for (int s = 0; s < 3; ++s) system->Play({static_cast<unsigned char>(0x90 | s), 70, 100});
  EXPECT_TRUE(WaitForValue([&] { return callback.SendsDropped(); }, std::uint64_t{6},
                           "three notes' fret and strike refused and reported"));
  EXPECT_EQ(engine->SendsDropped(), 6u);
  system->RefuseSends(false);
  system->Play({0x90, 69, 100});
  EXPECT_TRUE(Received(2));
  EXPECT_EQ(callback.Dropped(), 0u) << "no incoming note was lost";
}

TEST_F(EngineThreadTest, SendsWithoutAnOutputPortAreDropped) {
  ASSERT_TRUE(engine->Ports().Open(Direction::Input, kGuitar));
  engine->SetMinLength(0);
  ASSERT_TRUE(engine->Start());
  system->Play({0x90, 69, 100});
  ASSERT_TRUE(
      WaitFor([&] { return callback.Chords() >= 1; }, "the note handled, its chord reported"));
  EXPECT_TRUE(system->Received().empty());
  // The engine is still converting: open the output and play again.
  ASSERT_TRUE(engine->Ports().Open(Direction::Output, kReceiver));
  system->Play({0x91, 60, 100});
  ASSERT_TRUE(Received(2));
  EXPECT_EQ(system->HexReceived()[0], "F0 08 40 0A 01 02 3C F7");
  engine->Ports().Disconnect(Direction::Output);
  system->Play({0x91, 62, 100});  // the same string: a chord of its own
  EXPECT_TRUE(WaitFor([&] { return callback.Chords() >= 3; }, "the third note handled"));
  EXPECT_EQ(system->Received().size(), 2u) << "nothing once the output is closed";
}

TEST_F(EngineThreadTest, StopsPromptlyWithNotesQueued) {
  engine->SetMinLength(5000);
  OpenPortsAndRun();
  for (int i = 0; i < 50; ++i)
    system->Play(
        {static_cast<unsigned char>(0x90 | i % 6), static_cast<unsigned char>(50 + i % 10), 100});
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    engine->Stop();
    stopped = true;
  });
  const ::testing::AssertionResult ended =
      WaitFor([&] { return stopped.load(); }, "the engine to stop", 2);
  callback.Release();
  stopper.join();
  EXPECT_TRUE(ended);
  EXPECT_EQ(backends.ReceivedAtEnd(), 0u) << "nothing sent on the way out";
  EXPECT_FALSE(engine->WorkerRunning());
}

// The MIDI system's thread never waits for the worker: held inside a pass,
// the worker keeps no lock that input needs.
TEST_F(EngineThreadTest, InputIsTakenWhileTheWorkerIsHeldInAPass) {
  engine->SetMinLength(0);
  OpenPortsAndRun();
  ASSERT_TRUE(HoldWorkerInAPass());
  std::atomic<bool> returned{false};
  std::thread midi([&] {
    engine->SetTuning(1, 57);
    system->Play({0x91, 58, 100});
    returned = true;
  });
  const ::testing::AssertionResult inTime =
      WaitFor([&] { return returned.load(); }, "the input to return while the worker is held");
  callback.Release();
  midi.join();
  EXPECT_TRUE(inTime);
  ASSERT_TRUE(Received(6));
  EXPECT_EQ(system->HexReceived()[4], "F0 08 40 0A 01 02 3C F7") << "fret 1 on string 2";
}

// While the guitar is learned nothing reaches the receiver, not even what
// was held back before; every note-on is heard, on any channel, and no
// note-off is (one with no note-on before it among them). Afterwards notes
// play again, and no longer go to the learning.
TEST_F(EngineThreadTest, WhileLearningNothingIsSentAndEveryNoteOnIsHeard) {
  engine->SetMinLength(200);
  OpenPortsAndRun();
  system->Play({0x90, 69, 100});  // held back when learning begins
  engine->SetLearning(true);
  system->Play({0x85, 40, 0});  // a note-off with no note-on
  for (int s = 0; s < kStringCount; ++s)
    system->Play({static_cast<unsigned char>(0x9A + s), static_cast<unsigned char>(64 - 5 * s),
                  static_cast<unsigned char>(30 + s)});
  system->Play({0x90, 60, 90});  // channel 1: another source
  system->Play({0x80, 60, 0});
  std::vector<HeardNote> heard;
  auto take = [&] {
    engine->TakeHeardNotes([&](const HeardNote& note) { heard.push_back(note); });
    return heard.size();
  };
  ASSERT_TRUE(WaitFor([&] { return callback.heardNews > 0; }, "the window told of notes heard"));
  EXPECT_EQ(take(), 7u);
  for (int s = 0; s < kStringCount; ++s) {
    EXPECT_EQ(heard[s].channel, 10 + s);
    EXPECT_EQ(heard[s].note, 64 - 5 * s);
    EXPECT_EQ(heard[s].velocity, 30 + s);
  }
  EXPECT_EQ(heard[6].channel, 0);
  EXPECT_EQ(engine->Monitor().String(0).fate, NoteFate::Learning) << "channel 1 is string 1";

  engine->SetMinLength(0);  // the note held back, had it stayed, would be due now
  engine->SetLearning(false);
  system->Play({0x91, 60, 100});
  ASSERT_TRUE(Received(2));
  EXPECT_EQ(system->HexReceived(),
            (std::vector<std::string>{"F0 08 40 0A 01 02 3C F7", "F0 08 40 0A 05 02 6E F7"}))
      << "the note after learning, and nothing of before";
  EXPECT_EQ(take(), 7u) << "heard no more";
}

// A flood while learning, with the window not looking: the input never
// waits, the ring keeps what it holds and counts the rest. Learning again
// starts from nothing.
TEST_F(EngineThreadTest, AFloodWhileLearningIsKeptAsFarAsTheRingHoldsAndCounted) {
  OpenPortsAndRun();
  engine->SetLearning(true);
  const int flood = 5000;
  for (int i = 0; i < flood; ++i)
    system->Play({0x9A, static_cast<unsigned char>(40 + i % 24), 100});
  EXPECT_EQ(engine->HeardDropped(), flood - MidiThread::kHeardRingSize);
  std::size_t heard = 0;
  engine->TakeHeardNotes([&](const HeardNote&) { ++heard; });
  EXPECT_EQ(heard, MidiThread::kHeardRingSize);

  system->Play({0x9B, 45, 100});
  engine->SetLearning(true);
  system->Play({0x9C, 50, 100});
  std::vector<int> notes;
  engine->TakeHeardNotes([&](const HeardNote& note) { notes.push_back(note.note); });
  EXPECT_EQ(notes, std::vector<int>{50}) << "what came before learning began again is forgotten";
  EXPECT_TRUE(system->Received().empty());
}

// Where no MIDI system can be had, not even one to wait for, the engine
// says so, and the ports are empty rather than broken.
TEST(EngineWithoutSystem, InitMidiSaysWhenNoSystemCanBeHad) {
  FakeBackends backends;
  backends.SetNoSystem(true);
  RecordingCallback callback;
  MidiThread engine(&callback, backends);
  EXPECT_FALSE(engine.InitMidi());
  EXPECT_FALSE(engine.Ports().Available());
  EXPECT_FALSE(engine.Ports().Current().has_value()) << "on no system";
  EXPECT_TRUE(engine.Ports().Ports(Direction::Input).empty());
  EXPECT_FALSE(engine.Ports().Open(Direction::Output, kReceiver));
  EXPECT_TRUE(engine.Start());
  engine.Stop();
}

// News of the system as MidiSystem passes it on: stamped with the client it
// is about, and a system that went or came takes the open ports with it.
TEST(MidiSystemNews, ASystemThatGoesOrComesTakesTheConnectionsWithIt) {
  const MidiNews::Kind kinds[] = {MidiNews::Kind::SystemGone, MidiNews::Kind::SystemBack};
  for (const MidiNews::Kind kind : kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    FakeBackends backends;
    NewsLog news;
    MidiSystem system(MidiInput{}, &news, backends);
    ASSERT_TRUE(system.Create());
    FakeBackend& fake = *backends.Last();
    fake.SetPorts(Direction::Output, {kReceiver});
    ASSERT_TRUE(system.Open(Direction::Output, kReceiver));
    fake.Tell(MidiNews::Kind::PortsChanged);
    EXPECT_EQ(system.OpenName(Direction::Output), kReceiver) << "a port list's news keeps it";
    fake.Tell(kind);
    EXPECT_EQ(news.Count(kind), 1);
    EXPECT_EQ(system.OpenName(Direction::Output), "");
    EXPECT_EQ(system.LastOpened(Direction::Output), kReceiver) << "what to wait for";
    ASSERT_TRUE(system.Open(Direction::Output, kReceiver)) << "opened again";
    EXPECT_EQ(fake.Connected(Direction::Output), kReceiver);
    EXPECT_EQ(system.OpenName(Direction::Output), kReceiver);
  }
}

// News from a client closed since (our client moved to another system) is
// out of date: it carries the old client's number and changes nothing.
TEST(MidiSystemNews, NewsOfAnEarlierClientChangesNothing) {
  FakeBackends backends;
  class Stamps : public IMidiNews {
   public:
    void OnMidiNews(const MidiNews& news) override { clients.push_back(news.client); }
    std::vector<unsigned> clients;
  } stamps;
  MidiSystem system(MidiInput{}, &stamps, backends);
  ASSERT_TRUE(system.Create(MidiSystemKind::Alsa));
  EXPECT_EQ(system.Current(), MidiSystemKind::Alsa);
  const unsigned first = system.Client();
  backends.Last()->Tell(MidiNews::Kind::PortsChanged);
  ASSERT_TRUE(system.Choose(MidiSystemKind::Jack)) << "moved";
  EXPECT_EQ(backends.Made(), 2);
  EXPECT_NE(system.Client(), first);
  FakeBackend& now = *backends.Last();
  now.SetPorts(Direction::Input, {kGuitar});
  ASSERT_TRUE(system.Open(Direction::Input, kGuitar));
  now.Tell(MidiNews::Kind::PortsChanged);
  EXPECT_EQ(stamps.clients, (std::vector<unsigned>{first, system.Client()}));
  EXPECT_FALSE(system.Choose(MidiSystemKind::Jack)) << "stays where it is";
  EXPECT_EQ(system.OpenName(Direction::Input), kGuitar) << "with its connections";
  // Auto, where it comes to the system in use, stays there too.
  backends.SetAutoLanding(MidiSystemKind::Jack);
  EXPECT_FALSE(system.Choose(MidiSystemKind::Auto)) << "Auto comes to where it is";
  EXPECT_EQ(backends.Made(), 2);
  EXPECT_EQ(system.OpenName(Direction::Input), kGuitar) << "with its connections, chosen as Auto";
  EXPECT_EQ(system.Wanted(), MidiSystemKind::Auto);
  backends.SetAutoLanding(MidiSystemKind::Alsa);
  EXPECT_TRUE(system.Choose(MidiSystemKind::Auto)) << "Auto lands elsewhere now";
  EXPECT_EQ(system.Current(), MidiSystemKind::Alsa);
}

// The owner hands back the news it heard: only the current client's
// reaches the backend, to do what it asks; news of a client closed since
// asks nothing of the one open now.
TEST(MidiSystemNews, OnlyTheCurrentClientHearsWhatTheOwnerHeard) {
  FakeBackends backends;
  class Kept : public IMidiNews {
   public:
    void OnMidiNews(const MidiNews& news) override { told.push_back(news); }
    std::vector<MidiNews> told;
  } kept;
  MidiSystem system(MidiInput{}, &kept, backends);
  ASSERT_TRUE(system.Create(MidiSystemKind::Alsa));
  backends.Last()->Tell(MidiNews::Kind::SystemGone);
  ASSERT_TRUE(system.Choose(MidiSystemKind::Jack));
  FakeBackend& now = *backends.Last();
  now.Tell(MidiNews::Kind::SystemBack);
  ASSERT_EQ(kept.told.size(), 2u);
  for (const MidiNews& news : kept.told) system.Heard(news);
  EXPECT_EQ(now.Heard(), std::vector<MidiNews::Kind>{MidiNews::Kind::SystemBack});
}

}  // namespace
