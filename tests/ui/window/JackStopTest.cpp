// The JACK server stops under the running window, while notes are being
// played, and comes back: nothing crashes, the window says what happened and
// reconnects by itself. And no server at all when the window opens. A
// program of its own with a server of its own, which these tests stop.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/statusbr.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "AppWindow.h"
#include "JackBackend.h"
#include "MidiSystemChoice.h"
#include "MidiThread.h"
#include "PortList.h"
#include "Settings.h"
#include "support/JackServer.h"
#include "support/MidiPorts.h"
#include "support/Musician.h"
#include "support/WindowHarness.h"

namespace {

JackServer* g_jack = nullptr;

// Ends the program with a message if a step that may wait on the dead
// server does not return: a hang bound, far above what any step takes.
class HangGuard {
 public:
  explicit HangGuard(const char* step) : m_step(step) {
    m_thread = std::thread([this] {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (!m_cond.wait_for(lock, std::chrono::seconds(60), [this] { return m_done; })) {
        std::fprintf(stderr, "hung: %s\n", m_step);
        std::_Exit(3);
      }
    });
  }
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_cond.notify_all();
    m_thread.join();
  }

 private:
  const char* m_step;
  std::mutex m_mutex;
  std::condition_variable m_cond;
  bool m_done = false;
  std::thread m_thread;
};

bool Connected(const char* ours, const std::string& theirs) {
  return JackConnections(ours) == std::vector<std::string>{theirs};
}

// Once the server answers: the first guitar and the remembered receiver
// connected by themselves, the status line clear, and a note through.
void ExpectReconnected(AppWindow* window, TestGuitar& guitar, TestReceiver& receiver,
                       const std::string& what) {
  EXPECT_TRUE(WaitFor(
      [&] {
        return Connected(kEngineInput, "Test Guitar:guitar") &&
               Connected(kEngineOutput, "Test Receiver:receiver");
      },
      what));
  EXPECT_EQ(StatusLineOf(window), "");
  EXPECT_TRUE(NoteArrives(guitar, receiver));
}

TEST(JackServerStops, WhilePlayingTheWindowWaitsAndReconnectsWhenItComesBack) {
  auto receiver = std::make_unique<TestReceiver>();
  auto musician = std::make_unique<Musician>(std::make_unique<TestGuitar>());
  Settings().Write("OutputPort", receiver->Name());
  AppWindow* window = OpenWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitFor([&] { return receiver->Count() >= 10; }, "10 messages at the receiver"));

  {
    HangGuard guard("stopping the server");
    g_jack->Stop();
    // The test's own ports go before the window looks again: once a
    // process opens a new client after its server has gone, libjack drops
    // every client the process still had.
    musician.reset();
    receiver.reset();
  }
  {
    HangGuard guard("the window without a server");
    EXPECT_TRUE(WaitForValue([&] { return StatusLineOf(window); },
                             AbsentSystemText(MidiSystemKind::Auto),
                             "the status line to say no MIDI system answers"));
    EXPECT_TRUE(window->IsShownOnScreen());
    ASSERT_NE(window->Engine(), nullptr);
    EXPECT_TRUE(window->Engine()->WorkerRunning());
    // A filter setting still applies and is stored.
    auto* slider = FindControl<wxSlider>(window, AppWindow::ID_MIN_LENGTH);
    ASSERT_NE(slider, nullptr);
    MoveSlider(slider, 70);
    EXPECT_EQ(window->Engine()->GetMinLength(), 70);
    // The window goes on looking for a server meanwhile.
    EXPECT_TRUE(
        HoldsFor([&] { return window->IsShownOnScreen() && window->Engine()->WorkerRunning(); },
                 "the window and its engine up without a server", 0.6));
  }

  ASSERT_TRUE(g_jack->Start());
  auto guitar = std::make_unique<TestGuitar>();
  receiver = std::make_unique<TestReceiver>();
  ExpectReconnected(window, *guitar, *receiver, "the remembered ports to reconnect by themselves");

  {
    HangGuard guard("closing the window");
    ASSERT_NE(window->Engine(), nullptr);
    window->Close(true);
    EXPECT_EQ(window->Engine(), nullptr) << "the engine ended with the window";
    EXPECT_TRUE(WaitFor([] { return wxTopLevelWindows.empty(); }, "the closed window destroyed"));
  }
  long stored = -1;
  EXPECT_TRUE(Settings().Read("GhostNoteFilter", &stored));
  EXPECT_EQ(stored, 70);
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{}) << "no message box at any point";
}

// The server takes the window's client only after the window opened (a
// server started after the program, or too busy at first): the ports are
// opened as start-up opens them. A remembered guitar that is gone leaves the
// first one, as when the server answered at once.
TEST(JackServerStops, AServerAfterTheWindowOpensWhatStartUpWould) {
  g_jack->Stop();
  for (const std::string& key :
       {std::string("InputPort"), PortKey(MidiSystemKind::Jack, Direction::Input)})
    Settings().Write(key, std::string("Gone Guitar:guitar"));
  for (const std::string& key :
       {std::string("OutputPort"), PortKey(MidiSystemKind::Jack, Direction::Output)})
    Settings().Write(key, std::string("Test Receiver:receiver"));
  AppWindow* window = OpenWindow();
  ASSERT_NE(window, nullptr);

  ASSERT_TRUE(g_jack->Start());
  TestGuitar guitar;
  TestReceiver receiver;
  ExpectReconnected(window, guitar, receiver,
                    "the first guitar and the remembered receiver connected");
  CloseWindow(window);
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{}) << "no message box at any point";
}

// A server held where it is (stopped, as a debugger or a stalled machine
// holds it): choosing a port and closing the window come back while it is
// still held, and nothing of the window waits for it. Let go, it finds the
// window gone and our client with it.
TEST(JackServerStops, AHeldServerDoesNotHoldTheWindow) {
  HangGuard guard("a held server");
  TestReceiver receiver;
  TestReceiver other("Other Receiver");
  AppWindow* window = OpenWindow();
  ASSERT_NE(window, nullptr);
  auto* outputs = FindControl<PortList>(window, AppWindow::ID_OUTPUT_PORT);
  ASSERT_NE(outputs, nullptr);
  int at = wxNOT_FOUND;
  ASSERT_TRUE(WaitFor(
      [&] {
        at = outputs->FindString(wxString::FromUTF8(other.Name()));
        return at != wxNOT_FOUND;
      },
      "the other receiver listed"));

  // Let go at the latest after twice what the window allows a held server
  // for its two calls here (2 s each), so that a window that waits for the
  // server longer than it should fails the test instead of hanging it.
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::atomic<bool> letGo{false};
  ASSERT_TRUE(g_jack->Hold());
  std::thread keeper([&] {
    std::unique_lock<std::mutex> lock(mutex);
    done.wait_for(lock, std::chrono::seconds(8), [&] { return finished; });
    letGo = true;
    g_jack->LetGo();
  });
  ChooseEntry(outputs, at);
  EXPECT_FALSE(letGo.load()) << "choosing a port waited for the held server";
  CloseWindow(window);
  EXPECT_FALSE(letGo.load()) << "closing the window waited for the held server";
  {
    std::lock_guard<std::mutex> lock(mutex);
    finished = true;
  }
  done.notify_all();
  keeper.join();
  // The test's own clients close only after ours has: libjack is not safe
  // with two threads closing clients at once.
  EXPECT_TRUE(WaitFor([] { return JackBackend::ClientsLeftOpen() == 0; },
                      "our client closed once the server goes on"));
  EXPECT_TRUE(JackConnections(kEngineOutput).empty());
}

// No server when the window opens: none at all, or one held (stopped
// before our client is open, as a debugger or a stalled machine holds it).
// The window comes up all the same, without waiting, and says why there
// are no ports; once the server runs or answers, it takes our client and
// the remembered ports open as start-up opens them.
struct AwayAtStart {
  const char* name;
  bool held;  // a server held, not none at all
};

class JackServerAwayAtStart : public ::testing::TestWithParam<AwayAtStart> {};

TEST_P(JackServerAwayAtStart, IsToldAndTakenOnceItAnswers) {
  HangGuard guard(GetParam().held ? "a server held at the start" : "no server at the start");
  // Under the JACK keys too: the tests before this one leave theirs there.
  for (const MidiSystemKind system : {MidiSystemKind::Auto, MidiSystemKind::Jack})
    Settings().Write(PortKey(system, Direction::Output), "Test Receiver:receiver");
  std::unique_ptr<TestGuitar> guitar;
  std::unique_ptr<TestReceiver> receiver;
  std::optional<HeldServer> held;
  if (GetParam().held) {
    // The test's own ports while the server still answers.
    guitar = std::make_unique<TestGuitar>();
    receiver = std::make_unique<TestReceiver>();
    held.emplace(*g_jack);
    ASSERT_TRUE(held->Held());
  } else {
    g_jack->Stop();
  }
  AppWindow* window = OpenWindow();
  ASSERT_NE(window, nullptr);
  if (held) {
    EXPECT_TRUE(held->Held()) << "the window waited for the held server";
  }
  EXPECT_EQ(StatusLineOf(window), GetParam().held ? HeldSystemText(MidiSystemKind::Jack)
                                                  : AbsentSystemText(MidiSystemKind::Auto));
  EXPECT_EQ(FindControl<PortList>(window, AppWindow::ID_INPUT_PORT)->GetCount(), 1u)
      << "only \"(none)\"";

  if (held) {
    held->LetGo();
  } else {
    ASSERT_TRUE(g_jack->Start());
    guitar = std::make_unique<TestGuitar>();
    receiver = std::make_unique<TestReceiver>();
  }
  ExpectReconnected(window, *guitar, *receiver,
                    "the first guitar and the remembered receiver connected once the server "
                    "answers");
  CloseWindow(window);
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{}) << "no message box at any point";
}

INSTANTIATE_TEST_SUITE_P(AtStart, JackServerAwayAtStart,
                         ::testing::Values(AwayAtStart{"NoServer", false},
                                           AwayAtStart{"AHeldServer", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The player moves the output to another receiver while the server is held
// for longer than the window waits for it: the choice is stored as it is
// made, whatever the server does, the status line says the port is not
// connected yet, and once the server goes on the connection moves.
TEST(JackServerStops, AnOutputChosenWhileTheServerIsHeldIsStoredAndConnected) {
  HangGuard guard("an output chosen while the server is held");
  TestGuitar guitar;
  TestReceiver first("First Receiver");
  TestReceiver second("Second Receiver");
  for (const Direction direction : {Direction::Input, Direction::Output}) {
    const std::string name = direction == Direction::Input ? guitar.Name() : first.Name();
    Settings().Write(PortKey(MidiSystemKind::Auto, direction), name);
    Settings().Write(PortKey(MidiSystemKind::Jack, direction), name);
  }
  AppWindow* window = OpenWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitFor([&] { return Connected(kEngineOutput, first.Name()); },
                      "the first receiver connected"));
  auto* outputs = FindControl<PortList>(window, AppWindow::ID_OUTPUT_PORT);
  ASSERT_NE(outputs, nullptr);
  const int at = outputs->FindString(wxString::FromUTF8(second.Name()));
  ASSERT_NE(at, wxNOT_FOUND);

  // Held for three seconds, longer than the window waits for an answer.
  std::mutex mutex;
  std::condition_variable done;
  bool goOn = false;
  ASSERT_TRUE(g_jack->Hold());
  std::thread keeper([&] {
    std::unique_lock<std::mutex> lock(mutex);
    done.wait_for(lock, std::chrono::seconds(3), [&] { return goOn; });
    g_jack->LetGo();
  });
  ChooseEntry(outputs, at);
  for (const MidiSystemKind system : {MidiSystemKind::Auto, MidiSystemKind::Jack}) {
    std::string stored;
    EXPECT_TRUE(Settings().Read(PortKey(system, Direction::Output), &stored));
    EXPECT_EQ(stored, second.Name()) << "stored as it was chosen";
  }
  EXPECT_EQ(StatusLineOf(window), "Error: Unable to open output port.")
      << "not connected while the server is held";
  keeper.join();

  EXPECT_TRUE(WaitFor([&] { return Connected(kEngineOutput, second.Name()); },
                      "the second receiver connected once the server goes on"));
  EXPECT_TRUE(WaitFor([&] { return StatusLineOf(window).empty(); }, "the status line cleared"));
  EXPECT_TRUE(first.Connections().empty());
  EXPECT_TRUE(NoteArrives(guitar, second));
  EXPECT_EQ(first.Count(), 0u);

  // The next start connects the receiver chosen last.
  CloseWindow(window);
  window = OpenWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(WaitFor([&] { return Connected(kEngineOutput, second.Name()); },
                      "the second receiver connected after a restart"));
  EXPECT_TRUE(first.Connections().empty());
  CloseWindow(window);
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{}) << "no message box at any point";
}

}  // namespace

int main(int argc, char** argv) {
  return RunWindowTests(argc, argv, [](JackServer& jack) { g_jack = &jack; });
}
