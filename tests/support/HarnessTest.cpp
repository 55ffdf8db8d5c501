// The test harness itself, apart from the program it tests: what the tests
// rely on to never wait for a click and never hang. Run as a window test
// program (a private X display, the MIDI world, the toolkit), as the tests
// that rely on it are.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <string>
#include <vector>

#include "Clock.h"
#include "MidiThread.h"
#include "support/BoundedStop.h"
#include "support/RecordingCallback.h"
#include "support/Wait.h"
#include "support/WindowFixture.h"
#include "support/WindowHarness.h"

namespace {

// What the program would show as a message box must not wait for a click
// under the tests, nor under the sanitizers.
class MessageBoxTest : public WindowFixture {};

TEST_F(MessageBoxTest, AMessageBoxIsAnsweredWithoutWaiting) {
  EXPECT_EQ(wxMessageBox("The MIDI system could not be opened", "Error", wxOK | wxCENTRE), wxOK);
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{"The MIDI system could not be opened"});
}

// An engine whose stop is waited for a bounded time, as the engine tests
// stop theirs.
class EngineStopTest : public ::testing::Test {
 protected:
  ::testing::AssertionResult Stop(double seconds = kPatience) {
    if (engine) {
      stop.Begin([doomed = engine] { delete doomed; });  // stops the worker
      engine = nullptr;
    }
    return stop.Wait("the engine to end", seconds);
  }
  void TearDown() override {
    callback.Release();  // never leaves a worker held
    EXPECT_TRUE(Stop());
  }

  RecordingCallback callback;
  MidiThread* engine = new MidiThread(&callback);
  BoundedStop stop;
};

// A worker that does not end is told, not waited for forever: held in its
// report, it cannot return, and the stop fails with a message; let go, it
// ends.
TEST_F(EngineStopTest, AStopThatDoesNotEndIsReported) {
  engine->SetMinLength(0);
  ASSERT_TRUE(engine->Start());
  EXPECT_TRUE(engine->WorkerRunning());
  callback.Hold();
  for (const int note : {69, 71}) {
    std::vector<unsigned char> message{0x90, static_cast<unsigned char>(note), 100};
    MidiThread::OnMidiInput(message.data(), message.size(), EngineClock(), engine);
  }
  ASSERT_TRUE(WaitFor([&] { return callback.InReport(); }, "the worker held in its report"));
  const ::testing::AssertionResult held = Stop(0.3);
  callback.Release();
  EXPECT_FALSE(held);
  EXPECT_NE(std::string(held.message()).find("the engine to end"), std::string::npos)
      << held.message();
  EXPECT_TRUE(Stop()) << "the worker ended once let go";
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTests(argc, argv); }
