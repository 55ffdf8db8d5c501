// Ports that come and go under the running window: the lists follow them,
// the remembered ports connect by themselves when they appear, a port that
// goes away is reported and waited for. The real window under a private X
// display, real ports in whichever MIDI system the tests run in (a private
// jackd, PipeWire, a real ALSA sequencer), the real store in a temporary
// home.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "AppWindow.h"
#include "MidiThread.h"
#include "PortName.h"
#include "PortWatch.h"
#include "Settings.h"
#include "StatusLine.h"
#include "support/Files.h"
#include "support/Flood.h"
#include "support/MidiPorts.h"
#include "support/Wait.h"
#include "support/WindowFixture.h"
#include "support/WindowHarness.h"

namespace {

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The name a port of `client` gets in this MIDI system, as a settings file
// of an earlier session would remember it.
template <class Port>
std::string NameOf(const std::string& client) {
  return Port(client).Name();
}

class PortsTest : public WindowFixture {
 protected:
  PortList* List(bool input) const { return input ? InputList() : OutputList(); }
  // The ports a list offers, after its first entry, "(none)".
  std::vector<std::string> Listed(bool input) const {
    std::vector<std::string> names;
    const wxArrayString entries = List(input)->GetStrings();
    EXPECT_FALSE(entries.empty());
    if (entries.empty()) return names;
    EXPECT_EQ(entries[0], "(none)");
    for (std::size_t i = 1; i < entries.size(); ++i) names.push_back(entries[i].utf8_string());
    return names;
  }
  // Chooses a port, or "(none)", as the player does.
  void Choose(bool input, const std::string& name) { ASSERT_TRUE(ChooseListed(List(input), name)); }
  // Plays a note (string 2, fret 1) and waits until the window shows it:
  // the note was read and converted.
  ::testing::AssertionResult Played(TestGuitar& guitar) {
    guitar.NoteOn(2, 60, 100);
    return WaitFor([&] { return window->SentText(25, 1) == "1"; }, "the chord shown in the grid");
  }
  // What a list should hold: the system's own ports and `peers`.
  static std::vector<std::string> Expected(bool input, std::vector<std::string> peers) {
    for (const std::string& name : SystemPorts(input)) peers.push_back(name);
    return Sorted(peers);
  }
  static bool Lists(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  ::testing::AssertionResult Listing(bool input, const std::string& name) const {
    return WaitFor([&] { return Lists(Listed(input), name); }, name + " listed");
  }
  // Waits until the peer is connected to one port, the program's. Other
  // clients see a connection only a moment after it was made.
  template <class Peer>
  static ::testing::AssertionResult ConnectedToUs(Peer& peer) {
    return WaitFor(
        [&] {
          const std::vector<std::string> connected = peer.Connections();
          return connected.size() == 1 && IsProgramPort(connected[0]);
        },
        peer.Name() + " connected to the program");
  }
  template <class Peer>
  static ::testing::AssertionResult Unconnected(Peer& peer) {
    return WaitFor([&] { return peer.Connections().empty(); }, peer.Name() + " connected to none");
  }
};

TEST_F(PortsTest, APortCreatedAfterStartAppearsAndTheStoredOneConnects) {
  const std::string lateName = NameOf<TestGuitar>("Late Guitar");
  Settings().Write("InputPort", lateName);
  TestReceiver receiver;
  Remember(receiver);
  TestGuitar other("Other Guitar");
  Open();
  EXPECT_EQ(List(true)->GetStringSelection(), wxString::FromUTF8(Listed(true).at(0)))
      << "the first port while the remembered one is not there";
  EXPECT_EQ(Stored("InputPort"), wxString::FromUTF8(lateName)) << "and the remembered name stays";

  TestGuitar late("Late Guitar");
  ASSERT_TRUE(Listing(true, late.Name()));
  ASSERT_TRUE(ConnectedToUs(late));
  EXPECT_TRUE(Unconnected(other));
  EXPECT_EQ(List(true)->GetStringSelection(), wxString::FromUTF8(late.Name()));
  EXPECT_EQ(window->Status(AppWindow::SLOT_INPUT_PORT), "");
  EXPECT_TRUE(NoteArrives(late, receiver));
}

TEST_F(PortsTest, TheReceiverGoesAndComesBackWithNoUserAction) {
  TestGuitar guitar;
  Remember(guitar);
  TestReceiver spare("Spare Receiver");
  auto receiver = std::make_unique<TestReceiver>("Game");
  const std::string game = receiver->Name();
  Settings().Write("OutputPort", game);
  Open();
  ASSERT_TRUE(NoteArrives(guitar, *receiver));

  receiver.reset();
  ASSERT_TRUE(WaitFor([&] { return !Lists(Listed(false), game); }, game + " gone from the list"));
  EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT),
            wxString::FromUTF8("Output port '" + game + "' is gone; waiting for it"));
  EXPECT_EQ(List(false)->GetStringSelection(), "") << "no other port is chosen in its place";
  EXPECT_TRUE(Unconnected(spare));
  // Played now, the note is converted and shown (string 2, fret 1), and
  // sent nowhere.
  guitar.NoteOn(2, 60, 100);
  ASSERT_TRUE(WaitFor([&] { return window->SentText(25, 1) == "1"; },
                      "the chord played with no receiver shown in the grid"));
  EXPECT_TRUE(
      HoldsFor([&] { return spare.Count() == 0; }, "nothing reaches the spare receiver", 0.1));

  receiver = std::make_unique<TestReceiver>("Game");
  ASSERT_TRUE(ConnectedToUs(*receiver));
  EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT), "");
  EXPECT_EQ(List(false)->GetStringSelection(), wxString::FromUTF8(receiver->Name()));
  EXPECT_TRUE(NoteArrives(guitar, *receiver));
  EXPECT_EQ(Stored("OutputPort"), wxString::FromUTF8(game));
}

// A receiver whose port takes another name is gone as far as the window
// goes: it is let go, as the status line says, and nothing is sent to it
// under its new name; under its name again it is connected again.
TEST_F(PortsTest, AReceiverRenamedIsLetGoAndTakenBackUnderItsName) {
  TestGuitar guitar;
  Remember(guitar);
  TestReceiver receiver("Game");
  const std::string game = receiver.Name();
  Settings().Write("OutputPort", game);
  Open();
  ASSERT_TRUE(ConnectedToUs(receiver));
  if (!receiver.RenamePort("renamed")) GTEST_SKIP() << "this MIDI system renames no port";
  ASSERT_TRUE(WaitFor([&] { return !Lists(Listed(false), game); }, game + " gone from the list"));
  EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT),
            wxString::FromUTF8("Output port '" + game + "' is gone; waiting for it"));
  EXPECT_TRUE(Unconnected(receiver)) << "let go under its new name";

  ASSERT_TRUE(receiver.RenamePort("receiver"));
  ASSERT_TRUE(ConnectedToUs(receiver));
  EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT), "");
  EXPECT_TRUE(NoteArrives(guitar, receiver));
}

// An unplugged USB guitar comes back as a new sequencer client, under
// another number when another client took its old one meanwhile. Under
// JACK its name is simply the same again.
TEST_F(PortsTest, TheGuitarComesBackUnderAnotherNumber) {
  TestReceiver receiver;
  auto guitar = std::make_unique<TestGuitar>("USB Guitar", "USB Guitar MIDI 1");
  const std::string before = guitar->Name();
  Remember(*guitar);
  Remember(receiver);
  Open();
  ASSERT_TRUE(ConnectedToUs(*guitar));

  guitar.reset();
  ASSERT_TRUE(
      WaitFor([&] { return !Lists(Listed(true), before); }, before + " gone from the list"));
  EXPECT_EQ(window->Status(AppWindow::SLOT_INPUT_PORT),
            wxString::FromUTF8("Input port '" + before + "' is gone; waiting for it"));
  TestGuitar squatter("Squatter");  // takes the freed number, if numbers there are
  guitar = std::make_unique<TestGuitar>("USB Guitar", "USB Guitar MIDI 1");
  if (CurrentMidiWorld() == MidiWorld::Alsa) {
    ASSERT_NE(guitar->Name(), before);
  }
  ASSERT_TRUE(ConnectedToUs(*guitar));
  EXPECT_TRUE(squatter.Connections().empty());
  EXPECT_EQ(window->Status(AppWindow::SLOT_INPUT_PORT), "");
  EXPECT_EQ(List(true)->GetStringSelection(), wxString::FromUTF8(guitar->Name()));
  EXPECT_TRUE(NoteArrives(*guitar, receiver));
}

// The program that holds the guitar's and the receiver's ports quits and
// starts again under the same names, among 2,000 other ports, quicker than
// the window looks at the lists (the window's thread is the test's, busy
// meanwhile): each look finds the names listed as before, yet nothing is
// connected to the ports behind them. Both are connected again, and the
// notes arrive, every time.
TEST_F(PortsTest, PortsThatQuitAndComeBackUnderTheSameNamesAreConnectedAgain) {
  const PortCrowd crowd(2000);
  auto guitar = std::make_unique<TestGuitar>("Band Guitar");
  auto receiver = std::make_unique<TestReceiver>("Band Receiver");
  const std::string guitarName = guitar->Name();
  const std::string receiverName = receiver->Name();
  Remember(*guitar);
  Remember(*receiver);
  Open();
  ASSERT_TRUE(ConnectedToUs(*guitar));
  ASSERT_TRUE(ConnectedToUs(*receiver));
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    guitar.reset();
    receiver.reset();
    guitar = std::make_unique<TestGuitar>("Band Guitar");
    receiver = std::make_unique<TestReceiver>("Band Receiver");
    if (CurrentMidiWorld() != MidiWorld::Alsa) {
      ASSERT_EQ(guitar->Name(), guitarName);
      ASSERT_EQ(receiver->Name(), receiverName);
    }
    ASSERT_TRUE(ConnectedToUs(*guitar));
    ASSERT_TRUE(ConnectedToUs(*receiver));
    EXPECT_EQ(window->Status(AppWindow::SLOT_INPUT_PORT), "");
    EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT), "");
    EXPECT_EQ(List(true)->GetStringSelection(), wxString::FromUTF8(guitar->Name()));
    EXPECT_EQ(List(false)->GetStringSelection(), wxString::FromUTF8(receiver->Name()));
    ASSERT_TRUE(NoteArrives(*guitar, *receiver));
  }
  EXPECT_EQ(Stored("InputPort"), wxString::FromUTF8(guitarName));
  EXPECT_EQ(Stored("OutputPort"), wxString::FromUTF8(receiverName));
}

// Another program makes and removes ports without end, far faster than
// anyone plugs things in, and under jackd the window stops asking for word
// of each port: a receiver that quits meanwhile is still waited for and
// connected again when it comes back, even when it comes back quicker than
// the window looks at the lists, and a guitar that appears is found. Once
// the other program stops, word of each port comes again.
TEST_F(PortsTest, DuringAStormOfPortsTheReceiverIsWaitedForAndANewGuitarFound) {
  const std::string lateName = NameOf<TestGuitar>("Late Guitar");
  Settings().Write("InputPort", lateName);
  auto receiver = std::make_unique<TestReceiver>("Game");
  const std::string game = receiver->Name();
  Remember(*receiver);
  Open();
  ASSERT_TRUE(ConnectedToUs(*receiver));

  const unsigned long storms = PortWatch::Storms();
  const unsigned long calms = PortWatch::Calms();
  auto churn = std::make_unique<PortChurn>(FRETLANE_CHURN_PORTS, 50);
  ASSERT_TRUE(WaitFor([] { return PortChurn::Listed(); }, "the churning ports"));
  if (CurrentMidiWorld() == MidiWorld::Jackd) {
    ASSERT_TRUE(WaitFor([&] { return PortWatch::Storms() > storms; }, "the storm told"));
  }

  receiver.reset();
  ASSERT_TRUE(WaitFor([&] { return !Lists(Listed(false), game); }, game + " gone from the list"));
  EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT),
            wxString::FromUTF8("Output port '" + game + "' is gone; waiting for it"));
  receiver = std::make_unique<TestReceiver>("Game");
  ASSERT_TRUE(ConnectedToUs(*receiver));
  EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT), "");

  // Gone and back between two looks: the lists show it as before.
  receiver.reset();
  receiver = std::make_unique<TestReceiver>("Game");
  ASSERT_TRUE(ConnectedToUs(*receiver));

  TestGuitar late("Late Guitar");
  ASSERT_TRUE(Listing(true, late.Name()));
  ASSERT_TRUE(ConnectedToUs(late));
  EXPECT_EQ(window->Status(AppWindow::SLOT_INPUT_PORT), "");
  EXPECT_TRUE(NoteArrives(late, *receiver));
  if (CurrentMidiWorld() == MidiWorld::Jackd) {
    EXPECT_EQ(PortWatch::Storms(), storms + 1) << "one storm, lasting throughout";
    EXPECT_EQ(PortWatch::Calms(), calms);
  }

  churn.reset();
  if (CurrentMidiWorld() == MidiWorld::Jackd) {
    ASSERT_TRUE(WaitFor([&] { return PortWatch::Calms() > calms; }, "the storm over"));
  }
  receiver.reset();
  receiver = std::make_unique<TestReceiver>("Game");
  ASSERT_TRUE(ConnectedToUs(*receiver));
  EXPECT_TRUE(NoteArrives(late, *receiver));
  EXPECT_EQ(Stored("OutputPort"), wxString::FromUTF8(game));
}

TEST_F(PortsTest, StartingWithTheRememberedReceiverMissingKeepsItsName) {
  const wxString game = wxString::FromUTF8(NameOf<TestReceiver>("Game"));
  Settings().Write("OutputPort", game.utf8_string());
  TestGuitar guitar;
  Remember(guitar);
  TestReceiver other("Synth");
  Open();
  EXPECT_EQ(Stored("OutputPort"), game);
  // Waited for, not stood in for.
  EXPECT_EQ(List(false)->GetStringSelection(), "");
  EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT),
            "Output port '" + game + "' is gone; waiting for it");
  ASSERT_TRUE(ConnectedToUs(guitar));
  ASSERT_TRUE(Played(guitar));
  EXPECT_TRUE(HoldsFor([&] { return other.Count() == 0 && other.Connections().empty(); },
                       "nothing sent to the other receiver", 0.3));
  CloseWindow(window);
  window = nullptr;
  EXPECT_EQ(Stored("OutputPort"), game) << "kept through a restart";

  TestReceiver gameReceiver("Game");
  Open();
  EXPECT_TRUE(ConnectedToUs(gameReceiver));
  EXPECT_TRUE(Unconnected(other));
  EXPECT_TRUE(NoteArrives(guitar, gameReceiver));
}

// A first start beside a keyboard and a synthesizer: the input may read,
// but nothing is sent anywhere until the player picks an output. Under ALSA
// the first output port is the kernel's `Midi Through`, opened by nobody.
TEST_F(PortsTest, AFirstStartSendsToNoPortNobodyChose) {
  TestGuitar keyboard("Keyboard");
  TestReceiver synth("Synth");
  Open();
  EXPECT_EQ(List(false)->GetStringSelection(), "(none)");
  EXPECT_EQ(window->Engine()->Ports().OpenName(Direction::Output), "");
  EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT), "No output port chosen; nothing is sent");
  EXPECT_EQ(Stored("OutputPort"), "<absent>");
  Choose(true, keyboard.Name());
  ASSERT_TRUE(ConnectedToUs(keyboard));
  ASSERT_TRUE(Played(keyboard));
  EXPECT_TRUE(HoldsFor(
      [&] {
        return synth.Count() == 0 && synth.Connections().empty() &&
               window->Engine()->Ports().OpenName(Direction::Output).empty();
      },
      "nothing sent to the synthesizer nor to any output", 0.5));
  EXPECT_EQ(keyboard.Connections().size(), 1u) << "the keyboard is only read";
  EXPECT_EQ(Stored("OutputPort"), "<absent>");
}

// "(none)" closes a direction, and a restart keeps it closed even with the
// port that was open before still there.
TEST_F(PortsTest, ChoosingNoneClosesAndSurvivesARestart) {
  TestGuitar guitar;
  TestReceiver receiver;
  Remember(guitar);
  Remember(receiver);
  Open();
  ASSERT_TRUE(ConnectedToUs(receiver));
  Choose(false, "(none)");
  EXPECT_TRUE(Unconnected(receiver));
  EXPECT_EQ(Stored("OutputPort"), "");
  EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT), "No output port chosen; nothing is sent");
  Choose(true, "(none)");
  EXPECT_TRUE(Unconnected(guitar));
  EXPECT_EQ(Stored("InputPort"), "");

  CloseWindow(window);
  window = nullptr;
  Open();
  EXPECT_EQ(List(true)->GetStringSelection(), "(none)");
  EXPECT_EQ(List(false)->GetStringSelection(), "(none)");
  EXPECT_EQ(window->Engine()->Ports().OpenName(Direction::Input), "");
  EXPECT_EQ(window->Engine()->Ports().OpenName(Direction::Output), "");
  // A port that comes now is listed and left alone.
  TestReceiver late("Late Receiver");
  ASSERT_TRUE(Listing(false, late.Name()));
  EXPECT_TRUE(HoldsFor([&] { return receiver.Connections().empty() && late.Connections().empty(); },
                       "no receiver connected", 0.2));
  EXPECT_EQ(List(false)->GetStringSelection(), "(none)");

  // Choosing a port again opens it and remembers it.
  Choose(false, receiver.Name());
  Choose(true, guitar.Name());
  EXPECT_TRUE(NoteArrives(guitar, receiver));
  EXPECT_EQ(Stored("OutputPort"), wxString::FromUTF8(receiver.Name()));
}

// Both lists hold every port of their direction, the system's own (ALSA's
// `Midi Through`) among them, and never ours.
TEST_F(PortsTest, BothListsHoldEveryPortButOurs) {
  TestGuitar guitar;
  TestReceiver receiver;
  Remember(receiver);  // our output port exists once it is open
  Open();
  ASSERT_TRUE(WaitFor([] { return ProgramPorts().size() == 2; }, "both of our ports"));
  // A port that comes now shows that the lists have been looked at again
  // since both of ours exist.
  TestReceiver late("Late Receiver");
  ASSERT_TRUE(Listing(false, late.Name()));
  EXPECT_EQ(Sorted(Listed(true)), Expected(true, {guitar.Name()}));
  EXPECT_EQ(Sorted(Listed(false)), Expected(false, {receiver.Name(), late.Name()}));
  if (CurrentMidiWorld() == MidiWorld::Alsa) {
    EXPECT_EQ(SystemPorts(true), std::vector<std::string>{"Midi Through:Midi Through Port-0 14:0"});
  }
}

// Peers that take exactly the names the program gives its own ports are
// listed and work, and ours are still not listed.
TEST_F(PortsTest, PeersWithOurNamesAreListed) {
  TestGuitar guitar(kProgramOutputClient, kProgramOutputPort);
  TestReceiver peer(kProgramInputClient, kProgramInputPort);
  Remember(guitar);
  Remember(peer);
  Open();
  ASSERT_TRUE(WaitFor([] { return ProgramPorts().size() == 4; }, "our ports and theirs"));
  TestGuitar late("Late Guitar");
  ASSERT_TRUE(Listing(true, late.Name()));
  EXPECT_EQ(Sorted(Listed(true)), Expected(true, {guitar.Name(), late.Name()}));
  EXPECT_EQ(Sorted(Listed(false)), Expected(false, {peer.Name()}));
  EXPECT_TRUE(NoteArrives(guitar, peer));
}

// Patchbays see one client of ours with its two ports, whatever comes and
// goes around it.
TEST_F(PortsTest, OneClientWithTwoPortsThatStay) {
  TestGuitar guitar;
  auto receiver = std::make_unique<TestReceiver>("Game");
  Remember(guitar);
  Remember(*receiver);
  Open();
  ASSERT_TRUE(WaitFor([] { return ProgramPorts().size() == 2; }, "both of our ports"));
  const std::vector<std::string> ours = ProgramPorts();
  const std::string game = receiver->Name();
  receiver.reset();
  ASSERT_TRUE(WaitFor([&] { return !Lists(Listed(false), game); }, "Game gone"));
  EXPECT_EQ(ProgramPorts(), ours);
  receiver = std::make_unique<TestReceiver>("Game");
  ASSERT_TRUE(WaitForConnections(ProgramPort(false), {receiver->Name()}));
  EXPECT_EQ(ProgramPorts(), ours);
  EXPECT_TRUE(NoteArrives(guitar, *receiver));
}

// Word of dropped notes comes from the worker's thread and stays on the
// status line.
TEST_F(PortsTest, DroppedNotesAreToldOnTheStatusLine) {
  TestGuitar guitar;
  TestReceiver receiver;
  Remember(guitar);
  Remember(receiver);
  Open();
  std::thread([this] { window->OnNotesDropped(37); }).join();
  ASSERT_TRUE(WaitFor([&] { return !window->Status(AppWindow::SLOT_NOTES_DROPPED).empty(); },
                      "the drops on the status line"));
  EXPECT_EQ(window->Status(AppWindow::SLOT_NOTES_DROPPED),
            "37 notes dropped: they came faster than they could be handled");
  EXPECT_TRUE(NoteArrives(guitar, receiver));
}

// Messages a receiver that never reads cannot take, once its queue is
// full, are told on the status line in a slot of their own, with the
// engine's count.
TEST_F(PortsTest, MessagesLostOnTheWayOutAreToldOnTheStatusLine) {
  if (CurrentMidiWorld() != MidiWorld::Alsa) GTEST_SKIP() << "JACK keeps nothing for a receiver";
  const std::unique_ptr<PeerPort> deaf = MakePeerPort("Deaf Receiver", "receiver", false);
  Settings().Write("OutputPort", deaf->Name());
  Open();
  MidiThread* engine = window->Engine();
  ASSERT_EQ(engine->Ports().OpenName(Direction::Output), deaf->Name());
  engine->SetMinLength(60000);  // every note waits in the worker's queue
  // Standing in for the input port, which no guitar feeds here.
  PlayStraightIn(engine, 1500);
  engine->SetMinLength(0);  // all of them due in one pass
  ASSERT_TRUE(WaitFor(
      [&] {
        const long total = static_cast<long>(engine->SendsDropped());
        return total > 0 && window->Status(AppWindow::SLOT_SENDS_DROPPED).utf8_string() ==
                                SendsDroppedText(total);
      },
      "the loss on the status line"));
  EXPECT_TRUE(window->Status(AppWindow::SLOT_NOTES_DROPPED).empty());
}

TEST_F(PortsTest, AnExactNameIsPreferredToOneDifferingInCase) {
  TestGuitar guitar;
  TestReceiver lower("testreceiver");
  TestReceiver exact("TestReceiver");
  Settings().Write("OutputPort", exact.Name());
  Open();
  EXPECT_TRUE(ConnectedToUs(exact));
  EXPECT_TRUE(lower.Connections().empty());
}

// JACK and the sequencer name ports in any bytes, not only UTF-8. Such a
// port is listed readably, with its odd bytes escaped; it opens, and it is
// remembered by a name that finds it again after a restart, in a settings
// file that stays UTF-8.
TEST_F(PortsTest, APortNamedInBytesThatAreNotUtf8OpensAndIsFoundAgain) {
  TestReceiver receiver;
  Remember(receiver);
  TestGuitar other("Other Guitar");
  TestGuitar odd(
      "Odd\xff"
      "Guitar",
      "gu\xe9tar");
  ASSERT_FALSE(IsUtf8(odd.Name())) << "the MIDI system kept the bytes";
  const std::string shown = ShownPortName(odd.Name());
  ASSERT_EQ(shown.rfind("Odd\\xffGuitar:gu\\xe9tar", 0), 0u) << shown;
  Open();
  ASSERT_TRUE(Listing(true, shown));
  Choose(true, shown);
  EXPECT_TRUE(ConnectedToUs(odd));
  EXPECT_EQ(window->Status(AppWindow::SLOT_INPUT_PORT), "");
  EXPECT_EQ(List(true)->GetStringSelection(), wxString::FromUTF8(shown));
  EXPECT_EQ(window->Engine()->Ports().OpenName(Direction::Input), odd.Name());
  EXPECT_EQ(Stored("InputPort"), shown);
  EXPECT_TRUE(IsUtf8(FileText(Settings::FilePath())));
  EXPECT_TRUE(NoteArrives(odd, receiver));

  Restart();
  EXPECT_TRUE(ConnectedToUs(odd));
  EXPECT_TRUE(Unconnected(other));
  EXPECT_EQ(List(true)->GetStringSelection(), wxString::FromUTF8(shown));
  EXPECT_EQ(window->Status(AppWindow::SLOT_INPUT_PORT), "");
  EXPECT_TRUE(NoteArrives(odd, receiver));
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTests(argc, argv); }
