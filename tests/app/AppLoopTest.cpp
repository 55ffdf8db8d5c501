// What the application is told on its event loop: the system's requests to
// stop, and other copies' requests to come to the front. The real guard and
// signals with the toolkit's console event loop; no display.
#include <gtest/gtest.h>
#include <signal.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "OneCopy.h"
#include "OneCopyPosix.h"
#include "StopSignals.h"
#include "support/Wait.h"

namespace {

namespace fs = std::filesystem;

// The signal's handler as the process has it now.
void (*Disposition(int signal))(int) {
  struct sigaction now;
  sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

class AppLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop = std::make_unique<wxConsoleEventLoop>();
    active = std::make_unique<wxEventLoopActivator>(loop.get());
    // Between two looks at what is waited for, the loop handles what came.
    SetWaitStep([this] { loop->DispatchTimeout(10); });
  }
  void TearDown() override {
    SetWaitStep(nullptr);
    active.reset();
    loop.reset();
  }

  std::unique_ptr<wxConsoleEventLoop> loop;
  std::unique_ptr<wxEventLoopActivator> active;
  const std::thread::id loopThread = std::this_thread::get_id();
};

TEST_F(AppLoopTest, EachStopSignalRunsTheStopOnceOnTheLoopAndLaterOnesAreIgnored) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    int stops = 0;
    bool onLoop = false;
    {
      StopSignals signals([&] {
        ++stops;
        onLoop = std::this_thread::get_id() == loopThread;
      });
      ASSERT_TRUE(signals.Caught());
      EXPECT_NE(Disposition(signal), SIG_DFL);
      // Delivered at once, to this thread; the stop waits for the loop.
      ASSERT_EQ(raise(signal), 0);
      EXPECT_EQ(stops, 0) << "not in the signal's own context";
      EXPECT_TRUE(WaitFor([&] { return stops > 0; }, "the stop"));
      EXPECT_TRUE(onLoop);
      // The program is on its way out: later ones, however many, cost it
      // nothing and stop nothing again.
      EXPECT_EQ(Disposition(signal), SIG_IGN);
      for (const int other : {SIGTERM, SIGINT, SIGHUP}) ASSERT_EQ(raise(other), 0);
      loop->DispatchTimeout(50);
      EXPECT_EQ(stops, 1);
    }
    // Nor once the catch is gone: no default action halfway through the end.
    EXPECT_EQ(Disposition(signal), SIG_IGN);
    ASSERT_EQ(raise(signal), 0);
    EXPECT_EQ(stops, 1);
  }
}

// A request that comes before the loop can hear it (as the libraries load,
// before the toolkit starts) is kept, and followed once there is a loop.
TEST_F(AppLoopTest, AStopSignalBeforeTheCatchIsFollowedOnceTheLoopRuns) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    StopSignals::CatchEarly();
    EXPECT_NE(Disposition(signal), SIG_DFL);
    EXPECT_FALSE(StopSignals::Requested());
    ASSERT_EQ(raise(signal), 0);
    EXPECT_TRUE(StopSignals::Requested());
    EXPECT_EQ(Disposition(signal), SIG_IGN);
    int stops = 0;
    {
      StopSignals signals([&] { ++stops; });
      ASSERT_TRUE(signals.Caught());
      // The later ones stay ignored: the first is the one followed.
      EXPECT_EQ(Disposition(signal), SIG_IGN);
      EXPECT_TRUE(WaitFor([&] { return stops > 0; }, "the early request followed"));
      ASSERT_EQ(raise(signal), 0);
      loop->DispatchTimeout(50);
      EXPECT_EQ(stops, 1);
    }
    EXPECT_FALSE(StopSignals::Requested());
  }
}

TEST_F(AppLoopTest, AnotherCopysRequestRunsComeToFrontOnTheLoop) {
  char pattern[] = "/tmp/fretlane-apploop-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = fs::path(pattern) / "config";
  {
    const std::unique_ptr<OneCopy> holding = OneCopy::For(folder.string());
    ASSERT_EQ(holding->TryLock(), OneCopy::Lock::Held);
    int raised = 0;
    bool onLoop = false;
    ASSERT_TRUE(holding->HearRequests([&] {
      ++raised;
      onLoop = std::this_thread::get_id() == loopThread;
    }));
    // Asked from another thread, as another process asks; the answer
    // comes from the loop.
    const std::unique_ptr<OneCopy> asking = OneCopy::For(folder.string());
    auto asked = std::async(std::launch::async, [&] { return asking->AskToRaise(20000); });
    EXPECT_TRUE(WaitFor([&] { return raised > 0; }, "the request"));
    EXPECT_TRUE(onLoop);
    EXPECT_TRUE(asked.get());
  }
  // Something of the user's own where the socket goes: no requests heard.
  std::ofstream(folder / PosixOneCopy::kSocketName) << "the user's own";
  {
    const std::unique_ptr<OneCopy> holding = OneCopy::For(folder.string());
    ASSERT_EQ(holding->TryLock(), OneCopy::Lock::Held);
    EXPECT_FALSE(holding->HearRequests([] {}));
  }
  fs::remove_all(pattern);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxInitializer toolkit;
  if (!toolkit.IsOk()) return 1;
  return RUN_ALL_TESTS();
}
