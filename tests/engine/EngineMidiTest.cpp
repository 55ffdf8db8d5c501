// The engine between real MIDI ports: on a private JACK server, or in the
// MIDI system FRETLANE_MIDI_WORLD names (PipeWire, an ALSA sequencer).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "Adapter.h"
#include "Clock.h"
#include "JackBackend.h"
#include "MidiThread.h"
#include "support/Flood.h"
#include "support/JackServer.h"
#include "support/MidiPorts.h"
#include "support/MidiWorld.h"
#include "support/RecordingCallback.h"
#include "support/Wait.h"

namespace {

class EngineMidiTest : public ::testing::Test {
 protected:
  // The window tests' period: at 64 frames a loaded machine runs many
  // cycles late, and a late cycle can lose what one client sent another.
  static void SetUpTestSuite() { world = std::make_unique<MidiWorldSession>(256); }
  static void TearDownTestSuite() { world.reset(); }

  void SetUp() override {
    ASSERT_TRUE(world->Ready()) << world->Problem();
    guitar = std::make_unique<TestGuitar>();
    receiver = std::make_unique<TestReceiver>();
    engine = new MidiThread(&callback);
    ASSERT_TRUE(engine->InitMidi());
    ASSERT_TRUE(ClientOpen());
  }

  // A loaded JACK server may refuse the engine's first open of its client
  // (a server in synchronous mode waiting on a slow client does); its
  // watch opens it a moment later. Ports are chosen once it is open, as the
  // window does when told of the change.
  ::testing::AssertionResult ClientOpen() {
    return WaitFor([&] { return engine->Ports().Available(); }, "the engine's MIDI client open");
  }

  void OpenPortsAndRun() {
    ASSERT_TRUE(engine->Ports().Open(Direction::Input, guitar->Name()));
    ASSERT_TRUE(engine->Ports().Open(Direction::Output, receiver->Name()));
    // What is sent before a connection runs goes nowhere, and the engine's
    // own wait for a stalled server gives up after a while.
    ASSERT_TRUE(WaitForPeersConnected(*guitar, *receiver));
    ASSERT_TRUE(engine->Start());
  }

  // Waits until the receiver has `count` messages; a failure says what it
  // has and what the engine counted as lost.
  ::testing::AssertionResult Received(std::size_t count, const std::string& what) {
    ::testing::AssertionResult got = WaitFor([&] { return receiver->Count() >= count; }, what);
    if (!got) {
      got << " (the receiver has";
      for (const std::string& message : receiver->HexMessages()) got << " [" << message << "]";
      got << "; ring overflows " << engine->RingOverflows() << ", sends dropped "
          << engine->SendsDropped() << "; the receiver is connected to";
      for (const std::string& port : receiver->Connections()) got << " " << port;
      got << ")";
      if (world->Jack()) got << "\nthe end of the server's log:\n" << world->Jack()->LogTail(20);
    }
    return got;
  }

  // Stops and deletes the engine, waiting up to `seconds` for it to end. The
  // join runs on a thread of its own, so a worker that never returns is a
  // failure with a message rather than a test that hangs; a later call
  // waits again for the same stop.
  ::testing::AssertionResult Stop(double seconds = kPatience) {
    if (engine) {
      stopped = std::make_shared<std::atomic<bool>>(false);
      stopper = std::thread([doomed = engine, flag = stopped] {
        delete doomed;  // stops the worker and closes the ports
        *flag = true;
      });
      engine = nullptr;
    }
    if (!stopper.joinable()) return ::testing::AssertionSuccess();
    ::testing::AssertionResult ended =
        WaitFor([flag = stopped] { return flag->load(); }, "the engine to end", seconds);
    if (ended) stopper.join();
    return ended;
  }

  void TearDown() override {
    EXPECT_TRUE(Stop());
    // An engine that never ended is left to itself: nothing can stop it.
    if (stopper.joinable()) stopper.detach();
    receiver.reset();
    guitar.reset();
  }

  static std::unique_ptr<MidiWorldSession> world;
  std::unique_ptr<TestGuitar> guitar;
  std::unique_ptr<TestReceiver> receiver;
  RecordingCallback callback;
  MidiThread* engine = nullptr;
  std::thread stopper;
  std::shared_ptr<std::atomic<bool>> stopped;
};

std::unique_ptr<MidiWorldSession> EngineMidiTest::world;

TEST_F(EngineMidiTest, OneNoteComesOutByteForByteAfterTheDelay) {
  OpenPortsAndRun();
  // A note is timed by the frame it came in at.
  guitar->NoteOn(1, 69, 100);
  ASSERT_TRUE(Received(2, "the note's two messages"));
  const double played = guitar->LastSentTime();
  const auto messages = receiver->Messages();
  EXPECT_EQ(receiver->HexMessages(),
            (std::vector<std::string>{"F0 08 40 0A 01 01 45 F7", "F0 08 40 0A 05 01 6E F7"}));
  EXPECT_GE(messages[0].time - played, 0.050);

  guitar->NoteOff(1, 69);
  ASSERT_TRUE(Received(3, "the release's message"));
  const double released = guitar->LastSentTime();
  const auto all = receiver->Messages();
  EXPECT_EQ(Hex(all[2].bytes), "F0 08 40 0A 01 01 40 F7");
  EXPECT_GE(all[2].time - released, 0.050);

  // The chord is reported once its window has passed, which may be after
  // the release went out.
  ASSERT_TRUE(WaitFor([&] { return callback.Chords() >= 1; }, "the chord reported"));
  std::lock_guard<std::mutex> lock(callback.mutex);
  EXPECT_EQ(callback.chords, (std::vector<std::array<int, kStringCount>>{
                                 {5, kNoFret, kNoFret, kNoFret, kNoFret, kNoFret}}));
}

TEST_F(EngineMidiTest, TuningAndFiltersApplyToLiveInput) {
  engine->SetTuning(5, 38);  // low string dropped to D
  engine->SetMinLength(0);
  engine->SetMinVelocity(100);
  OpenPortsAndRun();
  guitar->NoteOn(6, 38, 101);  // open string: standard E, note 40
  guitar->NoteOn(5, 47, 100);  // not above the minimum: back to open
  guitar->NoteOn(7, 50, 120);  // channel 7: no string
  // The engine keeps the order of arrival: once this last note is out,
  // whatever the ones before it made is out too.
  guitar->NoteOn(1, 69, 127);
  ASSERT_TRUE(Received(5, "the last note's two messages"));
  EXPECT_EQ(receiver->HexMessages(),
            (std::vector<std::string>{"F0 08 40 0A 01 06 28 F7", "F0 08 40 0A 05 06 6E F7",
                                      "F0 08 40 0A 01 05 2D F7", "F0 08 40 0A 01 01 45 F7",
                                      "F0 08 40 0A 05 01 6E F7"}));
}

// A guitar that sends its strings on channels 11 to 16, with each string's
// own minimum velocity; the monitor tells what became of every note.
TEST_F(EngineMidiTest, AGuitarOnChannels11To16PlaysFromFirstChannel11) {
  engine->SetFirstChannel(11);
  engine->SetMinLength(0);
  engine->SetStringMinVelocity(1, 90);  // string 2 wants more than the common 40
  OpenPortsAndRun();
  guitar->NoteOn(1, 69, 100);   // channel 1: not a string now
  guitar->NoteOn(12, 61, 80);   // string 2, too soft for its own minimum: back to open
  guitar->NoteOn(16, 40, 100);  // string 6 open
  guitar->NoteOn(11, 69, 100);  // string 1, fret 5
  ASSERT_TRUE(Received(5, "the last note's two messages"));
  EXPECT_EQ(receiver->HexMessages(),
            (std::vector<std::string>{"F0 08 40 0A 01 02 3B F7", "F0 08 40 0A 01 06 28 F7",
                                      "F0 08 40 0A 05 06 6E F7", "F0 08 40 0A 01 01 45 F7",
                                      "F0 08 40 0A 05 01 6E F7"}));

  NoteMonitor& monitor = engine->Monitor();
  ASSERT_TRUE(WaitFor([&] { return monitor.String(0).fate == NoteFate::Sent; },
                      "the monitor to show string 1 sent"));
  EXPECT_EQ(monitor.String(0).value, 5);
  EXPECT_EQ(monitor.String(1).fate, NoteFate::TooSoft);
  EXPECT_EQ(monitor.String(1).value, 80);
  EXPECT_EQ(monitor.String(5).fate, NoteFate::Sent);
  EXPECT_EQ(monitor.String(2).fate, NoteFate::None);
  EXPECT_EQ(monitor.OffString().channel, 1);
  EXPECT_EQ(monitor.OffString().note, 69);
  EXPECT_EQ(monitor.ChannelsSeen(), 1u | 1u << 10 | 1u << 11 | 1u << 15);
  EXPECT_GE(callback.monitorNews.load(), 1) << "the window hears of it";

  // Until the window looks, a flood on another channel tells it nothing more.
  ASSERT_TRUE(WaitFor([&] { return callback.monitorNews.load() >= 1; }, "the news"));
  const int news = callback.monitorNews.load();
  for (int i = 0; i < 50; ++i) guitar->NoteOn(3, 60, 100);
  guitar->NoteOn(11, 70, 100);
  ASSERT_TRUE(Received(7, "the note after the flood"));
  EXPECT_EQ(callback.monitorNews.load(), news);
  monitor.Rearm();
  guitar->NoteOn(11, 71, 100);
  ASSERT_TRUE(WaitFor([&] { return callback.monitorNews.load() > news; }, "news once rearmed"));
}

// What a guitar or its interface may send besides plain notes: the notes
// among it come out, in order, and nothing else does.
TEST_F(EngineMidiTest, NotesAmongOtherInputPlay) {
  engine->SetMinLength(0);
  OpenPortsAndRun();
  guitar->Send({0xF0, 0x01, 0x02});  // a SysEx cut short: no F7 ever comes
  guitar->NoteOn(1, 69, 100);
  ASSERT_TRUE(Received(2, "the note after a truncated SysEx"));
  std::vector<unsigned char> endless{0xF0};
  endless.insert(endless.end(), 300, 0x11);  // goes out in many pieces
  guitar->Send(endless);
  guitar->Send({0x91, 60, 100, 62, 100});  // running status: two notes in one event
  ASSERT_TRUE(Received(6, "the two notes in running status"));
  guitar->Send({0xF8, 0xFE});  // clock and active sensing
  if (CurrentMidiWorld() == MidiWorld::Alsa) {
    guitar->Send({0x90, 64, 100});  // the sequencer carries whole messages only
  } else {
    guitar->Send({0x90});  // a note-on cut in two
    guitar->Send({64, 100});
  }
  ASSERT_TRUE(Received(8, "the note cut in two"));
  EXPECT_TRUE(HoldsFor([&] { return receiver->Count() == 8; }, "nothing more", 0.1));
  EXPECT_EQ(receiver->HexMessages(),
            (std::vector<std::string>{"F0 08 40 0A 01 01 45 F7", "F0 08 40 0A 05 01 6E F7",
                                      "F0 08 40 0A 01 02 3C F7", "F0 08 40 0A 05 02 6E F7",
                                      "F0 08 40 0A 01 02 3E F7", "F0 08 40 0A 05 02 6E F7",
                                      "F0 08 40 0A 01 01 40 F7", "F0 08 40 0A 05 01 6E F7"}));
}

// A receiver that never reads: once its queue is full the sequencer refuses
// our messages at once (we never wait for a receiver). Each one refused is
// counted, and the window is told the count.
TEST_F(EngineMidiTest, MessagesTheReceiverCannotTakeAreCountedAndReported) {
  if (CurrentMidiWorld() != MidiWorld::Alsa) GTEST_SKIP() << "JACK keeps nothing for a receiver";
  const std::unique_ptr<PeerPort> deaf = MakePeerPort("Deaf Receiver", "receiver", false);
  engine->SetMinLength(60000);  // every note waits in the worker's queue
  ASSERT_TRUE(engine->Ports().Open(Direction::Output, deaf->Name()));
  ASSERT_TRUE(engine->Start());
  PlayStraightIn(engine, 1500);  // fret and strike: 3000 messages, more than its queue holds
  ASSERT_EQ(engine->RingOverflows(), 0u);
  engine->SetMinLength(0);  // all of them due in one pass
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::uint64_t told = callback.SendsDropped();
        return told > 0 && told == engine->SendsDropped();
      },
      "the messages refused, counted and reported"));
  EXPECT_LT(engine->SendsDropped(), 3000u) << "the receiver's queue took some";
  EXPECT_EQ(callback.Dropped(), 0u) << "no incoming note was lost";
}

// Our client and its two ports stay while the receiver goes away and comes
// back; choosing it again connects the same port.
TEST_F(EngineMidiTest, OurPortsStayWhileTheReceiverGoesAndComesBack) {
  OpenPortsAndRun();
  const std::vector<std::string> ours = ProgramPorts();
  ASSERT_EQ(ours.size(), 2u) << ::testing::PrintToString(ours);
  receiver.reset();
  EXPECT_EQ(ProgramPorts(), ours);
  receiver = std::make_unique<TestReceiver>();
  EXPECT_EQ(ProgramPorts(), ours);
  ASSERT_TRUE(engine->Ports().Open(Direction::Output, receiver->Name()));
  EXPECT_TRUE(WaitForConnections(ProgramPort(false), {receiver->Name()}));
  guitar->NoteOn(1, 69, 100);
  EXPECT_TRUE(Received(2, "the note at the receiver back"));
  for (bool input : {true, false}) {
    for (const std::string& name :
         engine->Ports().Ports(input ? Direction::Input : Direction::Output))
      EXPECT_FALSE(IsProgramPort(name)) << name << " is ours";
  }
}

// A receiver chosen in place of another gets nothing that was on its way
// to the first: what the engine sent before the change was for the port
// chosen then. Under PipeWire no cycle need run between the two, so what
// was still queued would go out to the new one.
TEST_F(EngineMidiTest, WhatWasOnItsWayToOneReceiverNeverReachesTheNext) {
  if (CurrentMidiWorld() == MidiWorld::Alsa)
    GTEST_SKIP() << "the sequencer takes each message as it is sent: nothing of ours waits";
  ASSERT_TRUE(engine->Ports().Open(Direction::Output, receiver->Name()));
  ASSERT_TRUE(WaitForConnections(ProgramPort(false), {receiver->Name()}));
  TestReceiver next("Next Receiver");
  // More than a cycle carries (the engine is not started: this thread is
  // the only one sending).
  for (int i = 0; i < 1000; ++i) engine->Ports().Send(FretMessage(i % kStringCount, 40 + i % 20));
  ASSERT_TRUE(engine->Ports().Open(Direction::Output, next.Name()));
  ASSERT_TRUE(WaitForConnections(ProgramPort(false), {next.Name()}));
  const AdapterMessage strike = StrikeMessage(2);
  engine->Ports().Send(strike);
  ASSERT_TRUE(WaitFor([&] { return next.Count() >= 1; }, "the message sent after the change"));
  EXPECT_TRUE(HoldsFor([&] { return next.Count() == 1; }, "nothing more arrives", 0.2));
  const std::vector<TestReceiver::Message> got = next.Messages();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front().bytes, std::vector<unsigned char>(strike.begin(), strike.end()))
      << "the first message the next receiver hears is the one sent to it";
}

// A list read at once on the word that a port ended, as a window told of
// it may read one, leaves the port out: PipeWire's libjack still lists it
// for a moment after it tells of its end, and no later word would mend a
// list that kept it.
class ListsOnNews : public IMidiNews {
 public:
  void OnMidiNews(const MidiNews& news) override {
    JackBackend* reader = backend.load();
    if (news.kind != MidiNews::Kind::PortsChanged || !reader) return;
    std::vector<std::string> list = reader->Ports(Direction::Output);
    std::lock_guard<std::mutex> lock(mutex);
    lists.push_back(std::move(list));
  }
  std::vector<std::string> Last() {
    std::lock_guard<std::mutex> lock(mutex);
    return lists.empty() ? std::vector<std::string>{} : lists.back();
  }
  std::size_t Read() {
    std::lock_guard<std::mutex> lock(mutex);
    return lists.size();
  }
  std::atomic<JackBackend*> backend{nullptr};
  std::mutex mutex;
  std::vector<std::vector<std::string>> lists;
};

TEST_F(EngineMidiTest, AListReadAsAPortEndsLeavesItOut) {
  if (CurrentMidiWorld() == MidiWorld::Alsa) GTEST_SKIP() << "JACK's word of ports only";
  ListsOnNews news;
  JackBackend backend(MidiInput{}, news);
  ASSERT_TRUE(backend.Start());
  ASSERT_TRUE(WaitFor([&] { return backend.Available(); }, "the second client open"));
  auto going = std::make_unique<TestReceiver>("Going Receiver");
  const std::string name = going->Name();
  auto listed = [&] {
    const std::vector<std::string> ports = backend.Ports(Direction::Output);
    return std::find(ports.begin(), ports.end(), name) != ports.end();
  };
  ASSERT_TRUE(WaitFor(listed, "the receiver listed"));
  news.backend = &backend;
  const std::size_t before = news.Read();
  going.reset();
  ASSERT_TRUE(WaitFor([&] { return news.Read() > before && !listed(); }, "the receiver gone"));
  news.backend = nullptr;
  const std::vector<std::string> last = news.Last();
  EXPECT_EQ(std::find(last.begin(), last.end(), name), last.end())
      << "the list read on the word of its end still has " << name;
}

// A note-off that carries a release velocity, as many guitars send, is a
// release all the same: the string goes back to open, and nothing is
// struck.
TEST_F(EngineMidiTest, AReleaseWithAVelocityOfItsOwnIsARelease) {
  engine->SetMinLength(0);
  OpenPortsAndRun();
  guitar->NoteOn(1, 69, 100);
  ASSERT_TRUE(Received(2, "the note's two messages"));
  guitar->Send({0x80, 69, 64});
  ASSERT_TRUE(Received(3, "the release's message"));
  EXPECT_TRUE(HoldsFor([&] { return receiver->Count() == 3; }, "nothing more", 0.1));
  EXPECT_EQ(receiver->HexMessages(),
            (std::vector<std::string>{"F0 08 40 0A 01 01 45 F7", "F0 08 40 0A 05 01 6E F7",
                                      "F0 08 40 0A 01 01 40 F7"}));
}

// Ports that another program (a patchbay) connected already open as the
// ones chosen: the connection counts as ours, and the notes go through.
TEST_F(EngineMidiTest, PortsConnectedAlreadyByAnotherProgramOpen) {
  ASSERT_TRUE(ConnectAsAnotherProgram(guitar->Name(), ProgramPort(true)));
  ASSERT_TRUE(ConnectAsAnotherProgram(ProgramPort(false), receiver->Name()));
  ASSERT_TRUE(WaitForPeersConnected(*guitar, *receiver));
  EXPECT_TRUE(engine->Ports().Open(Direction::Input, guitar->Name()));
  EXPECT_TRUE(engine->Ports().Open(Direction::Output, receiver->Name()));
  ASSERT_TRUE(engine->Start());
  guitar->NoteOn(1, 69, 100);
  EXPECT_TRUE(Received(2, "the note through the connections made before"));
}

// The program's ports are never connected to each other, whatever name is
// asked for: its output into its own input would feed it its own messages.
TEST_F(EngineMidiTest, OurOwnPortsAreNeverConnectedToEachOther) {
  const std::string ownInput = ProgramPort(true);
  const std::string ownOutput = ProgramPort(false);
  ASSERT_FALSE(ownInput.empty());
  ASSERT_FALSE(ownOutput.empty());
  EXPECT_FALSE(engine->Ports().Open(Direction::Output, ownInput));
  EXPECT_FALSE(engine->Ports().Open(Direction::Input, ownOutput));
  EXPECT_TRUE(HoldsFor([&] { return PortConnections(ownOutput).empty(); },
                       "our output connected to nothing", 0.1));
}

TEST_F(EngineMidiTest, InitMidiTwiceLeavesOnePairOfPortObjects) {
  ASSERT_TRUE(engine->Ports().Open(Direction::Input, guitar->Name()));
  ASSERT_TRUE(engine->Ports().Open(Direction::Output, receiver->Name()));
  ASSERT_TRUE(engine->InitMidi());
  ASSERT_TRUE(ClientOpen());
  ASSERT_TRUE(engine->Ports().Open(Direction::Input, guitar->Name()));
  ASSERT_TRUE(engine->Ports().Open(Direction::Output, receiver->Name()));
  const std::vector<std::string> ours = ProgramPorts();
  EXPECT_EQ(ours.size(), 2u) << ::testing::PrintToString(ours);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
