// The JACK server stops under the running window, while notes are being
// played: nothing crashes, the window stays up and answers, and it can still
// be closed normally. A program of its own with a server of its own, since
// the server is gone for good afterwards.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/slider.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "AppWindow.h"
#include "MidiThread.h"
#include "Settings.h"
#include "support/JackServer.h"
#include "support/MidiPorts.h"
#include "support/WindowHarness.h"
#include "support/XvfbDisplay.h"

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

TEST(JackServerStops, WhilePlayingTheWindowStaysAndClosesNormally) {
  auto guitar = std::make_unique<TestGuitar>();
  auto receiver = std::make_unique<TestReceiver>();
  AppWindow* window = OpenWindow();
  ASSERT_NE(window, nullptr);
  std::atomic<bool> playing{true};
  std::thread musician([&] {
    for (int i = 0; playing; ++i) {
      guitar->NoteOn(1 + i % 6, 45 + i % 20, 100);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  ASSERT_TRUE(PumpUntil([&] { return receiver->Messages().size() >= 10; }, 20));

  {
    HangGuard guard("stopping the server");
    g_jack->Stop();
  }
  // The musician goes on playing into the dead server; the window goes on
  // answering.
  Pump(1.0);
  EXPECT_TRUE(window->IsShownOnScreen());
  ASSERT_NE(window->Engine(), nullptr);
  EXPECT_FALSE(window->Engine()->DoneSignal()->IsDone());

  // The user tries another port and a filter setting: a port cannot open
  // now, the setting still applies and is stored.
  {
    HangGuard guard("choosing a port without a server");
    auto* list = FindControl<wxComboBox>(window, AppWindow::ID_OUTPUT_PORT);
    ASSERT_NE(list, nullptr);
    if (list->GetCount() > 0) {
      ChooseEntry(list, 0);
      EXPECT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT), "Error: Unable to open output port.");
    }
    auto* slider = FindControl<wxSlider>(window, AppWindow::ID_MIN_LENGTH);
    ASSERT_NE(slider, nullptr);
    MoveSlider(slider, 70);
    EXPECT_EQ(window->Engine()->GetMinLength(), 70);
    Pump(0.2);
  }

  {
    HangGuard guard("closing the window");
    auto done = window->Engine()->DoneSignal();
    CloseWindow(window);
    EXPECT_TRUE(done->IsDone()) << "the engine ended with the window";
  }
  long stored = -1;
  EXPECT_TRUE(Settings().Read("GhostNoteFilter", &stored));
  EXPECT_EQ(stored, 70);

  playing = false;
  musician.join();
  {
    HangGuard guard("closing the test's own ports");
    guitar.reset();
    receiver.reset();
  }
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{}) << "no message box at any point";
}

}  // namespace

int main(int argc, char** argv) {
  return RunWindowTests(argc, argv, [](JackServer& jack) { g_jack = &jack; });
}
