// The MIDI system chosen in the window: "Auto", "ALSA" or "JACK", stored as
// MidiSystem, with the ports remembered for each system. Where a sequencer
// is there (the QEMU guest) a JACK server of the test's own runs beside it
// and the program plays through each in turn; elsewhere the tests that need
// both are skipped.
#include <gtest/gtest.h>
#include <wx/choice.h>

#include <cstdlib>
#include <memory>

#include "AlsaBackend.h"
#include "AppWindow.h"
#include "MidiSystemChoice.h"
#include "MidiThread.h"
#include "support/JackServer.h"
#include "support/MidiPorts.h"
#include "support/Wait.h"
#include "support/WindowFixture.h"
#include "support/WindowHarness.h"

namespace {

// Beside the sequencer: a JACK server of the test's own. In the JACK worlds
// the world's own server is the one.
JackServer* g_besideSequencer = nullptr;

bool BothSystems() { return CurrentMidiWorld() == MidiWorld::Alsa && AlsaBackend::CanStart(); }

// The JACK world of these tests: jackd, the world's own or the one beside
// the sequencer.
MidiWorld JackWorld() {
  return CurrentMidiWorld() == MidiWorld::PipeWire ? MidiWorld::PipeWire : MidiWorld::Jackd;
}

class MidiSystemTest : public WindowFixture {
 protected:
  void TearDown() override {
    unsetenv(kMidiSystemVariable);
    WindowFixture::TearDown();
  }

  static void Store(const char* key, const std::string& value) { Settings().Write(key, value); }
  static wxString Stored(const char* key) {
    std::string value;
    Settings().Read(key, &value);
    return wxString::FromUTF8(value);
  }

  // The input ports the engine lists, the one chosen and the status line,
  // for a failure message.
  std::string WhatTheWindowHas() {
    if (!window || !window->Engine()) return "no window or engine";
    std::string text = "inputs listed:";
    for (const std::string& name : window->Engine()->Ports().Ports(Direction::Input))
      text += " \"" + name + "\"";
    text += "; input chosen: \"" + InputList()->GetStringSelection().utf8_string() +
            "\"; status line: \"" + StatusLine().utf8_string() + "\"";
    return text;
  }

  wxChoice* SystemChoice() { return FindControl<wxChoice>(window, AppWindow::ID_MIDI_SYSTEM); }

  // As the player picks an entry of the system choice.
  void ChooseSystem(MidiSystemKind system) {
    wxChoice* choice = SystemChoice();
    choice->SetSelection(static_cast<int>(system));
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(choice->GetSelection());
    choice->GetEventHandler()->ProcessEvent(event);
  }

  // Plays a note on `guitar` and waits for its two messages at `receiver`.
  // What is tested here is the route, not the timing: in the emulated guest
  // a JACK cycle can run late, and the test server then drops that cycle's
  // MIDI, so the note is played again (a few times at most) until one
  // comes through.
  ::testing::AssertionResult Plays(TestGuitar& guitar, TestReceiver& receiver) {
    const std::size_t before = receiver.Count();
    ::testing::AssertionResult played = ::testing::AssertionFailure();
    for (int attempt = 0; attempt < 5 && !played; ++attempt) {
      guitar.NoteOn(1, 69 + attempt, 100);  // string 1, frets 5 to 9
      played = WaitFor([&] { return receiver.Count() >= before + 2; }, "a note at the receiver",
                       kPatience / 5);
    }
    if (!played && window && window->Engine()) {
      const MonitorEntry latest = window->Engine()->Monitor().String(0);
      played << "; the engine's latest note on string 1: " << latest.note << ", fate "
             << static_cast<int>(latest.fate) << " (serial " << latest.serial
             << "); the receiver got " << receiver.Count() - before << " message(s)";
    }
    return played;
  }

  static ::testing::AssertionResult Connected(TestGuitar& guitar, TestReceiver& receiver) {
    ::testing::AssertionResult in =
        WaitFor([&] { return guitar.Connections().size() == 1; }, "the guitar connected");
    if (!in) return in;
    return WaitFor([&] { return receiver.Connections().size() == 1; }, "the receiver connected");
  }

  static ::testing::AssertionResult Disconnected(TestGuitar& guitar, TestReceiver& receiver) {
    return WaitFor([&] { return guitar.Connections().empty() && receiver.Connections().empty(); },
                   "both disconnected");
  }
};

// On a machine with both, the player picks JACK, then the sequencer again:
// each system's remembered ports are connected and a note plays through
// each; the choice and the ports are there again at the next start.
TEST_F(MidiSystemTest, JackBesideTheSequencerAndBackWithEachSystemsPorts) {
  if (!BothSystems()) GTEST_SKIP() << "needs an ALSA sequencer with a JACK server beside it";
  TestGuitar seqGuitar("Seq Guitar", "guitar", MidiWorld::Alsa);
  TestReceiver seqReceiver("Seq Receiver", "receiver", MidiWorld::Alsa);
  TestGuitar jackGuitar("Jack Guitar", "guitar", MidiWorld::Jackd);
  TestReceiver jackReceiver("Jack Receiver", "receiver", MidiWorld::Jackd);
  Store("AlsaInputPort", seqGuitar.Name());
  Store("AlsaOutputPort", seqReceiver.Name());
  Open();
  ASSERT_EQ(SystemChoice()->GetStringSelection(), "Auto");
  ASSERT_TRUE(Connected(seqGuitar, seqReceiver));
  EXPECT_TRUE(Plays(seqGuitar, seqReceiver));

  ChooseSystem(MidiSystemKind::Jack);
  EXPECT_EQ(Stored(kMidiSystemKey), "jack");
  EXPECT_TRUE(Disconnected(seqGuitar, seqReceiver)) << "the sequencer client closed";
  // Nothing remembered for JACK yet: the input reads the first port, no
  // output is opened until one is picked.
  const std::vector<std::string> jackOutputs = window->Engine()->Ports().Ports(Direction::Output);
  ASSERT_FALSE(jackOutputs.empty());
  PortList* output = FindControl<PortList>(window, AppWindow::ID_OUTPUT_PORT);
  const int at = output->FindString(wxString::FromUTF8(jackReceiver.Name()));
  ASSERT_GT(at, 0);
  ChooseEntry(output, at);
  PortList* input = FindControl<PortList>(window, AppWindow::ID_INPUT_PORT);
  ChooseEntry(input, input->FindString(wxString::FromUTF8(jackGuitar.Name())));
  ASSERT_TRUE(Connected(jackGuitar, jackReceiver));
  EXPECT_TRUE(Plays(jackGuitar, jackReceiver));
  EXPECT_EQ(Stored("JackOutputPort"), wxString::FromUTF8(jackReceiver.Name()));
  EXPECT_EQ(Stored("AlsaOutputPort"), wxString::FromUTF8(seqReceiver.Name()));

  ChooseSystem(MidiSystemKind::Alsa);
  EXPECT_TRUE(Disconnected(jackGuitar, jackReceiver)) << "the JACK client closed";
  ASSERT_TRUE(Connected(seqGuitar, seqReceiver)) << "the remembered sequencer ports again";
  EXPECT_TRUE(Plays(seqGuitar, seqReceiver));

  // The next start: the sequencer as chosen, then JACK's ports found again.
  CloseWindow(window);
  window = nullptr;
  EXPECT_TRUE(Disconnected(seqGuitar, seqReceiver));
  Open();
  EXPECT_EQ(SystemChoice()->GetStringSelection(), "ALSA");
  ASSERT_TRUE(Connected(seqGuitar, seqReceiver));
  ChooseSystem(MidiSystemKind::Jack);
  ASSERT_TRUE(Connected(jackGuitar, jackReceiver)) << "the remembered JACK ports";
  EXPECT_TRUE(Plays(jackGuitar, jackReceiver));
}

// Picking the system the program is on already (Auto came to it) keeps the
// connections: nothing is closed under a note being played.
TEST_F(MidiSystemTest, PickingTheSystemInUseKeepsItsConnections) {
  TestGuitar guitar;
  TestReceiver receiver;
  Remember(guitar);
  Remember(receiver);
  Open();
  ASSERT_TRUE(Connected(guitar, receiver));
  const MidiSystemKind inUse = *window->Engine()->Ports().Current();
  EXPECT_EQ(inUse,
            CurrentMidiWorld() == MidiWorld::Alsa ? MidiSystemKind::Alsa : MidiSystemKind::Jack);
  ChooseSystem(inUse);
  EXPECT_EQ(Stored(kMidiSystemKey), MidiSystemValue(inUse));
  EXPECT_TRUE(HoldsFor(
      [&] { return guitar.Connections().size() == 1 && receiver.Connections().size() == 1; },
      "both still connected", 0.5));
  EXPECT_TRUE(Plays(guitar, receiver));
}

// JACK asked for while no server runs: the status line says so in plain
// words and the lists offer nothing; the server is taken up once it starts.
TEST_F(MidiSystemTest, JackAskedForWithNoServerIsToldAndTakenUpWhenItStarts) {
  if (!BothSystems()) GTEST_SKIP() << "needs a JACK server of the test's own beside a sequencer";
  TestReceiver seqReceiver("Seq Receiver", "receiver", MidiWorld::Alsa);
  Store(kMidiSystemKey, "jack");
  Store("AlsaOutputPort", seqReceiver.Name());
  g_besideSequencer->Stop();
  Open();
  EXPECT_TRUE(WaitForValue([&] { return window->Status(AppWindow::SLOT_MIDI_SYSTEM); },
                           wxString("JACK server not running"), "the missing server told"));
  EXPECT_EQ(FindControl<PortList>(window, AppWindow::ID_OUTPUT_PORT)->GetCount(), 1u);
  EXPECT_TRUE(seqReceiver.Connections().empty()) << "the sequencer is not taken instead";

  ASSERT_TRUE(g_besideSequencer->Start());
  TestGuitar jackGuitar("Jack Guitar", "guitar", MidiWorld::Jackd);
  EXPECT_TRUE(WaitForValue([&] { return window->Status(AppWindow::SLOT_MIDI_SYSTEM); }, wxString(),
                           "the server taken up"));
  EXPECT_TRUE(
      WaitFor([&] { return jackGuitar.Connections().size() == 1; }, "the first JACK input read"));
}

// The sequencer asked for where there is none: told, and nothing else is
// taken in its place.
TEST_F(MidiSystemTest, TheSequencerAskedForWhereThereIsNoneIsTold) {
  if (AlsaBackend::CanStart()) GTEST_SKIP() << "a sequencer is here";
  TestGuitar guitar("Jack Guitar", "guitar", JackWorld());
  Store(kMidiSystemKey, "alsa");
  Open();
  EXPECT_EQ(SystemChoice()->GetStringSelection(), "ALSA");
  EXPECT_EQ(window->Status(AppWindow::SLOT_MIDI_SYSTEM), "ALSA sequencer not found");
  EXPECT_EQ(FindControl<PortList>(window, AppWindow::ID_INPUT_PORT)->GetCount(), 1u);
  EXPECT_TRUE(HoldsFor([&] { return guitar.Connections().empty(); }, "JACK left alone", 0.3));

  // Picking JACK takes it: at once, or as soon as a busy server takes
  // our client.
  ChooseSystem(MidiSystemKind::Jack);
  EXPECT_TRUE(WaitForValue([&] { return window->Status(AppWindow::SLOT_MIDI_SYSTEM); }, wxString(),
                           "JACK taken up"));
  EXPECT_TRUE(WaitFor([&] { return guitar.Connections().size() == 1; }, "the JACK input read"))
      << WhatTheWindowHas();
}

// FRETLANE_MIDI_SYSTEM picks the system for one start; the stored choice
// stays as it was.
TEST_F(MidiSystemTest, TheEnvironmentPicksTheSystemForOneStart) {
  if (AlsaBackend::CanStart() && !BothSystems()) GTEST_SKIP() << "no JACK server here";
  TestGuitar guitar("Jack Guitar", "guitar", JackWorld());
  TestReceiver receiver("Jack Receiver", "receiver", JackWorld());
  Store(kMidiSystemKey, "alsa");
  Store("JackInputPort", guitar.Name());
  Store("JackOutputPort", receiver.Name());
  setenv(kMidiSystemVariable, "jack", 1);
  Open();
  EXPECT_EQ(SystemChoice()->GetStringSelection(), "JACK");
  ASSERT_TRUE(Connected(guitar, receiver));
  EXPECT_TRUE(Plays(guitar, receiver));
  EXPECT_EQ(Stored(kMidiSystemKey), "alsa");
}

}  // namespace

int main(int argc, char** argv) {
  // Beside a sequencer, a JACK server of our own; it must be there before
  // the window's harness starts.
  std::unique_ptr<JackServer> jack;
  if (BothSystems()) {
    jack = std::make_unique<JackServer>(256);
    if (!jack->Running()) {
      std::fprintf(stderr, "no JACK server beside the sequencer\n");
      return 1;
    }
    g_besideSequencer = jack.get();
  }
  return RunWindowTests(argc, argv);
}
