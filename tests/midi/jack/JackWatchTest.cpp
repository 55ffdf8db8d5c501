// The JACK client opened again by itself once a server takes it: how often
// the watch for a server tries, and that it goes on trying while a server
// is there but takes no client. Also what every watcher reads its folders'
// news with.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "JackBackend.h"
#include "StoppableThread.h"
#include "SystemWatch.h"
#include "support/JackServer.h"
#include "support/NewsLog.h"
#include "support/Wait.h"

namespace {

// The first try at once; then tries that come quickly while a server
// starts, each waiting longer than the one before, whether or not a server
// listens yet; then, while a server listens but takes no client, a try at
// a steady interval of a few seconds at most, and while none listens no try
// at all (only a new socket wakes the watch).
TEST(JackRetryDelay, QuickTriesThenASteadyIntervalOnlyWhileAServerListens) {
  // Beyond these a server that starts would be waited for too long.
  constexpr int kQuickTriesAtMost = 20;
  constexpr int kQuickTimeAtMostMs = 10000;
  constexpr int kIntervalAtMostMs = 5000;
  for (const bool listens : {false, true}) {
    EXPECT_EQ(JackRetryDelayMs(0, listens), 0) << "the first try at once, listening: " << listens;
  }
  int tries = 1;
  int previous = 0;
  int quickTime = 0;
  for (; JackRetryDelayMs(tries, false) >= 0; ++tries) {
    ASSERT_LE(tries, kQuickTriesAtMost) << "the quick tries never end";
    const int delay = JackRetryDelayMs(tries, false);
    EXPECT_GT(delay, previous) << "after " << tries << " failed tries";
    EXPECT_EQ(JackRetryDelayMs(tries, true), delay)
        << "a quick try whether or not a server listens, after " << tries;
    previous = delay;
    quickTime += delay;
  }
  EXPECT_GT(tries, 1) << "no quick tries at all";
  EXPECT_LE(quickTime, kQuickTimeAtMostMs);
  const int interval = JackRetryDelayMs(tries, true);
  EXPECT_GE(interval, previous) << "the steady tries come no quicker than the quick ones";
  EXPECT_LE(interval, kIntervalAtMostMs);
  for (const int failed : {tries, tries + 1, 100, 1000000}) {
    EXPECT_EQ(JackRetryDelayMs(failed, true), interval) << "after " << failed << " failed tries";
    EXPECT_EQ(JackRetryDelayMs(failed, false), -1)
        << "no try while no server listens, after " << failed;
  }
}

// More news than one read takes: every event is handed on, in order, and
// none twice.
TEST(Notifications, EveryEventIsHandedOnOnceInOrderAcrossReads) {
  char folder[] = "/tmp/fretlane-notify-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(notify, 0);
  ASSERT_GE(inotify_add_watch(notify, folder, IN_CREATE), 0);
  std::vector<std::string> made;
  for (int n = 0; n < 300; ++n) {
    made.push_back("a-file-name-long-enough-to-fill-a-read-soon-" + std::to_string(n));
    std::FILE* file = std::fopen((std::string(folder) + "/" + made.back()).c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }

  std::vector<std::string> seen;
  ForEachNotification(notify, [&](const inotify_event& event) {
    if (event.mask & IN_CREATE) seen.push_back(event.name);
  });
  EXPECT_EQ(seen, made);
  int more = 0;
  ForEachNotification(notify, [&](const inotify_event&) { ++more; });
  EXPECT_EQ(more, 0) << "with nothing waiting";

  close(notify);
  for (const std::string& name : made) std::remove((std::string(folder) + "/" + name).c_str());
  rmdir(folder);
}

// A server that comes after the quick tries were spent on an empty folder
// gets quick tries of its own: its socket can be there a moment before it
// answers, and the first try then fails. Its first failure must not be
// taken for the last of the earlier ones, after which the watch only waits.
TEST(SystemWatch, ASocketThatComesLateGetsTheQuickTriesAgain) {
  char folder[] = "/tmp/fretlane-watch-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const int quickTries = 3;
  std::atomic<int> tries{0};
  SystemWatch::Rules rules;
  rules.folders = {{folder, "server-", false, 0}};
  // Fails the quick tries before the socket and the first one after it.
  rules.tryOpen = [&] { return ++tries > quickTries + 1; };
  rules.retryDelayMs = [](int failedTries) { return failedTries < quickTries ? 10 : -1; };
  rules.mayBeThere = [] { return true; };
  SystemWatch watch;
  ASSERT_TRUE(watch.Start(rules, true));
  ASSERT_TRUE(WaitForValue([&] { return tries.load(); }, quickTries, "the quick tries made"));
  EXPECT_TRUE(HoldsFor([&] { return tries.load() == quickTries; }, "no try after them", 0.2));

  const std::string socket = std::string(folder) + "/server-1";
  std::FILE* file = std::fopen(socket.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_TRUE(WaitForValue([&] { return tries.load(); }, quickTries + 2,
                           "a quick try again after the new socket's first failed"));
  watch.Stop();
  std::remove(socket.c_str());
  rmdir(folder);
}

// A folder of sockets that goes and comes back (a runtime folder made anew
// at the next login, say) is watched again once it is back: a socket made
// in it then wakes a try.
TEST(SystemWatch, AFolderThatGoesAndComesBackIsWatchedAgain) {
  char top[] = "/tmp/fretlane-watch-XXXXXX";
  ASSERT_NE(mkdtemp(top), nullptr);
  const std::string folder = std::string(top) + "/run";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::atomic<int> tries{0};
  SystemWatch::Rules rules;
  // The folder's coming counts in the one above it.
  rules.folders = {{top, "run", true, IN_CREATE | IN_MOVED_TO}, {folder, "server-", false, 0}};
  rules.tryOpen = [&] {
    ++tries;
    return false;
  };
  rules.retryDelayMs = [](int) { return -1; };  // only news wakes a try
  rules.mayBeThere = [] { return false; };
  SystemWatch watch;
  ASSERT_TRUE(watch.Start(rules, true));
  EXPECT_TRUE(HoldsFor([&] { return tries.load() == 0; }, "no try before any socket", 0.1));

  ASSERT_EQ(rmdir(folder.c_str()), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_TRUE(WaitForValue([&] { return tries.load(); }, 1, "a try as the folder came back"));
  const std::string socket = folder + "/server-1";
  std::FILE* file = std::fopen(socket.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_TRUE(WaitForValue([&] { return tries.load(); }, 2, "a try for the socket in it"));
  watch.Stop();
  std::remove(socket.c_str());
  rmdir(folder.c_str());
  rmdir(top);
}

// A client of the test's own that takes every port the server has room
// for, and counts the clients that come: each of the backend's tries opens
// one before it finds no room for its ports.
class PortSquatter {
 public:
  PortSquatter() {
    m_client = jack_client_open("Port Squatter", JackNoStartServer, nullptr);
    if (!m_client) return;
    jack_set_client_registration_callback(
        m_client,
        [](const char*, int registered, void* count) {
          if (registered) static_cast<std::atomic<int>*>(count)->fetch_add(1);
        },
        &m_clientsCame);
    jack_activate(m_client);
    for (int n = 0;; ++n) {
      const std::string name = "hold-" + std::to_string(n);
      jack_port_t* port =
          jack_port_register(m_client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
      if (!port) break;
      m_ports.push_back(port);
    }
  }
  ~PortSquatter() {
    if (m_client) jack_client_close(m_client);
  }
  bool Holding() const { return m_client && !m_ports.empty(); }
  int ClientsCame() const { return m_clientsCame.load(); }
  void LetGo() {
    for (jack_port_t* port : m_ports) jack_port_unregister(m_client, port);
    m_ports.clear();
  }

 private:
  jack_client_t* m_client = nullptr;
  std::vector<jack_port_t*> m_ports;
  std::atomic<int> m_clientsCame{0};
};

// Other programs making files in /dev/shm now and then, as other JACK
// clients coming and going do: a file of its own every 300 ms, more often
// than the watcher's tries while a server has no room.
class ShmNoise {
 public:
  ShmNoise() : m_thread([this] { Run(); }) {}
  ~ShmNoise() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }

 private:
  void Run() {
    const std::string path = "/dev/shm/fretlane-watch-noise-" + std::to_string(getpid());
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(300), [this] { return m_stop; })) {
      if (std::FILE* file = std::fopen(path.c_str(), "w")) std::fclose(file);
      std::remove(path.c_str());
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::thread m_thread;
};

// A server that is there but has no room for our two ports: the client
// cannot open, and no new socket of the server's will ever announce that
// it now could. Each try's own client makes a socket beside the server's,
// which must not set off another try at once; other files made there must
// not put the next try off.
TEST(JackWatch, AServerWithNoRoomIsTriedAgainNowAndThenUntilItHasRoom) {
  JackServer server(256, 48000, "", 12);
  ASSERT_TRUE(server.Running());
  PortSquatter squatter;
  ASSERT_TRUE(squatter.Holding());
  ShmNoise noise;

  NewsLog news;
  JackBackend backend(MidiInput{}, news);
  auto opened = [&] { return backend.Available(); };
  ASSERT_TRUE(backend.Start());
  EXPECT_FALSE(backend.Available());
  // Beyond the quick tries made while a server starts.
  EXPECT_TRUE(HoldsFor([&] { return !opened(); }, "no client while the ports are taken", 5.0));
  EXPECT_LE(squatter.ClientsCame(), 12) << "tried in a loop";

  squatter.LetGo();
  EXPECT_TRUE(WaitFor(opened, "the client opened once there was room"));
  EXPECT_TRUE(news.WaitBeyond(MidiNews::Kind::SystemBack, 0, kPatience))
      << "told as the system coming back";
  EXPECT_EQ(backend.OwnPort(Direction::Input).rfind("Fretlane", 0), 0u)
      << backend.OwnPort(Direction::Input);
}

// A server that goes is told as the system gone, before anything looks at
// the backend; a server that comes back, as the system back.
TEST(JackWatch, AServerThatGoesIsToldGoneAndOneThatComesBackIsToldBack) {
  JackServer server(256);
  ASSERT_TRUE(server.Running());
  NewsLog news;
  JackBackend backend(MidiInput{}, news);
  ASSERT_TRUE(backend.Start());
  ASSERT_TRUE(WaitFor([&] { return backend.Available(); }, "the client open"));
  const int back = news.Count(MidiNews::Kind::SystemBack);
  server.Stop();
  EXPECT_TRUE(news.WaitBeyond(MidiNews::Kind::SystemGone, 0, kPatience))
      << "told as the system gone";
  EXPECT_FALSE(backend.Available());
  // As the owner does with that news: the client of the server that went
  // is closed.
  backend.Heard(MidiNews{MidiNews::Kind::SystemGone});
  ASSERT_TRUE(server.Start());
  EXPECT_TRUE(WaitFor([&] { return news.Count(MidiNews::Kind::SystemBack) > back; },
                      "told as the system back"));
  EXPECT_TRUE(backend.Available());
}

}  // namespace
