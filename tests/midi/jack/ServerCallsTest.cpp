// Calls that wait on a MIDI server, on a thread of their own: a server that
// stops answering holds that thread, never the window's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ServerCalls.h"
#include "support/Wait.h"

namespace {

using std::chrono::milliseconds;

// A server that does not answer until it is let go.
class StoppedServer {
 public:
  void Answer() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers = true;
    m_changed.notify_all();
  }
  void WaitForAnswer() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_answers; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_answers = false;
};

TEST(ServerCalls, RunInOrderOnAThreadOfTheirOwn) {
  ServerCalls calls;
  std::vector<int> order;
  std::thread::id ranOn;
  calls.Post([&] { order.push_back(1); });
  EXPECT_TRUE(calls.Run(
      [&](const ServerCalls::IfLate& ifLate) {
        order.push_back(2);
        ranOn = std::this_thread::get_id();
        EXPECT_FALSE(ifLate([] {}));
      },
      std::chrono::seconds(20)));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(calls.Finish(std::chrono::seconds(20)));
}

// The caller is back after its limit; the call goes on, and learns at its
// end that nobody waits for it: the place to undo what it did.
TEST(ServerCalls, ACallTheServerHoldsIsGivenUpAndToldItCameLate) {
  StoppedServer server;
  ServerCalls calls;
  std::atomic<int> toldLate{-1};
  EXPECT_FALSE(calls.Run(
      [&](const ServerCalls::IfLate& ifLate) {
        server.WaitForAnswer();
        toldLate = ifLate([] {}) ? 1 : 0;
      },
      milliseconds(50)));
  server.Answer();
  EXPECT_TRUE(WaitFor([&] { return toldLate.load() >= 0; }, "the call ended"));
  EXPECT_EQ(toldLate.load(), 1);
  EXPECT_TRUE(calls.Run([](const ServerCalls::IfLate&) {}, std::chrono::seconds(20)))
      << "the next call runs once the server answers";
}

// Ending while the server still holds a call: the owner goes on after its
// limit, and the call, once the server answers, asks nothing of it.
TEST(ServerCalls, EndingWhileTheServerHoldsACallLeavesItBehind) {
  auto server = std::make_shared<StoppedServer>();
  auto toldLate = std::make_shared<std::atomic<int>>(-1);
  auto closed = std::make_shared<std::atomic<bool>>(false);
  {
    ServerCalls calls;
    EXPECT_FALSE(calls.Run(
        [server, toldLate](const ServerCalls::IfLate& ifLate) {
          server->WaitForAnswer();
          *toldLate = ifLate([] {}) ? 1 : 0;
        },
        milliseconds(20)));
    calls.Post([closed] { *closed = true; });
    EXPECT_FALSE(calls.Finish(milliseconds(50)));
  }
  server->Answer();
  EXPECT_TRUE(WaitFor([&] { return closed->load(); }, "what was posted runs once it answers"));
  EXPECT_EQ(toldLate->load(), 0) << "left behind: nobody to tell";
}

}  // namespace
