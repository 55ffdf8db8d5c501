// The one-copy lock and the raise request on their own, in temporary
// folders: who holds the lock (after a crash, with stale or odd files in the
// way), who may ask, and what the asking is.
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "OneCopyPosix.h"

namespace {

namespace fs = std::filesystem;

class OneCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fretlane-onecopy-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    folder = root / "config";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  fs::path root;
  fs::path folder;
};

// Waits until the listening socket has a connection waiting.
bool RequestWaiting(int listener) {
  pollfd wait{listener, POLLIN, 0};
  return poll(&wait, 1, 5000) == 1;
}

// Asks from another thread while the holder answers, as two processes do.
bool AskAndAnswer(const PosixOneCopy& asking, PosixOneCopy& holding, int* requests) {
  auto asked = std::async(std::launch::async, [&] { return asking.AskToRaise(5000); });
  *requests = RequestWaiting(holding.Listen()) ? holding.TakeRequests() : 0;
  return asked.get();
}

TEST_F(OneCopyTest, OneHoldsTheLockUntilItEnds) {
  auto first = std::make_unique<PosixOneCopy>(folder.string());
  PosixOneCopy second(folder.string());
  EXPECT_EQ(first->TryLock(), OneCopy::Lock::Held) << "the folder is made when missing";
  EXPECT_EQ(first->TryLock(), OneCopy::Lock::Held) << "held already";
  EXPECT_EQ(second.TryLock(), OneCopy::Lock::Busy);
  first.reset();
  EXPECT_EQ(second.TryLock(), OneCopy::Lock::Held);
}

TEST_F(OneCopyTest, ACopyKilledLeavesNothingThatStopsTheNext) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixOneCopy copy(folder.string());
    const bool held = copy.TryLock() == OneCopy::Lock::Held && copy.Listen() >= 0;
    (void)!write(ready[1], held ? "y" : "n", 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  ASSERT_EQ(held, 'y');
  PosixOneCopy next(folder.string());
  EXPECT_EQ(next.TryLock(), OneCopy::Lock::Busy);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // Its socket is still there, with nobody behind it.
  EXPECT_TRUE(fs::is_socket(folder / PosixOneCopy::kSocketName));
  EXPECT_FALSE(next.AskToRaise(1000));
  EXPECT_EQ(next.TryLock(), OneCopy::Lock::Held);
  EXPECT_GE(next.Listen(), 0) << "the socket left behind is replaced";
}

TEST_F(OneCopyTest, WhatTheLockFileHoldsIsNotTrusted) {
  fs::create_directories(folder);
  // A process id that lives (this test's), as an older lock would hold.
  std::ofstream(folder / PosixOneCopy::kLockName) << getpid() << '\0';
  PosixOneCopy copy(folder.string());
  EXPECT_EQ(copy.TryLock(), OneCopy::Lock::Held);
}

TEST_F(OneCopyTest, SomethingElseWhereTheLockFileGoesIsLeftAloneAndTheFolderLocked) {
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
  };
  const Case cases[] = {
      {"named pipe", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"folder", [](const fs::path& path) { fs::create_directories(path); }},
      {"link", [](const fs::path& path) { fs::create_symlink("/nonexistent/elsewhere", path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path lock = folder / PosixOneCopy::kLockName;
    c.make(lock);
    const fs::file_type before = fs::symlink_status(lock).type();
    {
      PosixOneCopy first(folder.string());
      PosixOneCopy second(folder.string());
      EXPECT_EQ(first.TryLock(), OneCopy::Lock::Held);
      EXPECT_EQ(second.TryLock(), OneCopy::Lock::Busy);
    }
    EXPECT_EQ(fs::symlink_status(lock).type(), before);
  }
}

TEST_F(OneCopyTest, TheHolderIsAskedToComeToTheFront) {
  PosixOneCopy holding(folder.string());
  PosixOneCopy asking(folder.string());
  EXPECT_FALSE(asking.AskToRaise(200)) << "nobody listens yet";
  ASSERT_EQ(holding.TryLock(), OneCopy::Lock::Held);
  ASSERT_GE(holding.Listen(), 0);
  struct stat socket;
  ASSERT_EQ(stat(holding.SocketPath().c_str(), &socket), 0);
  EXPECT_EQ(socket.st_mode & 0777, 0600u) << "only the user may connect";
  int requests = 0;
  EXPECT_TRUE(AskAndAnswer(asking, holding, &requests));
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(holding.TakeRequests(), 0) << "nothing more waits";
}

TEST_F(OneCopyTest, AFolderTooLongForASocketAddressStillWorks) {
  fs::path deep = folder;
  while (deep.string().size() < 200) deep /= "a-folder-with-a-long-name";
  PosixOneCopy holding(deep.string());
  PosixOneCopy asking(deep.string());
  ASSERT_EQ(holding.TryLock(), OneCopy::Lock::Held);
  ASSERT_GE(holding.Listen(), 0);
  EXPECT_TRUE(fs::is_socket(deep / PosixOneCopy::kSocketName));
  int requests = 0;
  EXPECT_TRUE(AskAndAnswer(asking, holding, &requests));
  EXPECT_EQ(requests, 1);
}

TEST_F(OneCopyTest, TheSocketGoesWithTheCopyAndSomethingElseInItsPlaceStays) {
  {
    PosixOneCopy copy(folder.string());
    ASSERT_EQ(copy.TryLock(), OneCopy::Lock::Held);
    ASSERT_GE(copy.Listen(), 0);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / PosixOneCopy::kSocketName)));
  std::ofstream(folder / PosixOneCopy::kSocketName) << "the user's own";
  {
    PosixOneCopy copy(folder.string());
    ASSERT_EQ(copy.TryLock(), OneCopy::Lock::Held);
    EXPECT_EQ(copy.Listen(), -1) << "no listening in place of a file of the user's";
  }
  EXPECT_TRUE(fs::is_regular_file(folder / PosixOneCopy::kSocketName));
}

const std::string kCannotReach =
    "Fretlane is already running, but cannot be brought to the front from here: ";

// While the lock is busy, a copy that may still be starting is waited for;
// where its socket can never be, the asking copy is told why at once.
TEST_F(OneCopyTest, WhereNoSocketCanBeTheAskingCopyIsToldWhy) {
  PosixOneCopy holding(folder.string());
  PosixOneCopy asking(folder.string());
  ASSERT_EQ(holding.TryLock(), OneCopy::Lock::Held);
  ASSERT_EQ(asking.TryLock(), OneCopy::Lock::Busy);
  EXPECT_EQ(asking.Unreachable(), "") << "the holder may be starting: it is waited for";
  ASSERT_GE(holding.Listen(), 0);
  EXPECT_EQ(asking.Unreachable(), "");
  int requests = 0;
  EXPECT_TRUE(AskAndAnswer(asking, holding, &requests));

  // Something of the user's own where the socket goes.
  PosixOneCopy blocked((root / "blocked").string());
  fs::create_directories(root / "blocked" / PosixOneCopy::kSocketName);
  EXPECT_EQ(
      blocked.Unreachable(),
      kCannotReach + (root / "blocked" / PosixOneCopy::kSocketName).string() + " is not a socket.");
}

// A read-only settings folder: the copy holding the lock cannot listen
// there, and a second copy says why rather than wait. The folder is made
// read-only for root too: mounted again, read-only, over itself, in a child
// of this test with mounts of its own.
TEST_F(OneCopyTest, AReadOnlyFolderIsToldAsWhyTheFirstCopyCannotBeReached) {
  fs::create_directories(folder);
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(result[0]);
    std::string told = "!no mounts of its own";
    const std::string path = folder.string();
    const bool readOnly =
        geteuid() != 0 ? chmod(path.c_str(), 0500) == 0
                       : unshare(CLONE_NEWNS) == 0 &&
                             mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                             mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                                   nullptr) == 0;
    if (readOnly) {
      PosixOneCopy holding(path);
      PosixOneCopy asking(path);
      if (holding.TryLock() != OneCopy::Lock::Held) {
        told = "!the holder did not get the lock";
      } else if (holding.Listen() >= 0) {
        told = "!the holder listens in a read-only folder";
      } else if (asking.TryLock() != OneCopy::Lock::Busy) {
        told = "!the lock is not busy";
      } else {
        told = asking.Unreachable();
      }
    }
    (void)!write(result[1], told.data(), told.size());
    _exit(0);
  }
  close(result[1]);
  std::string told;
  char buffer[256];
  for (ssize_t got; (got = read(result[0], buffer, sizeof buffer)) > 0;) told.append(buffer, got);
  close(result[0]);
  waitpid(child, nullptr, 0);
  chmod(folder.c_str(), 0700);
  if (told == "!no mounts of its own") GTEST_SKIP() << "no mounts of the test's own here";
  const std::string reason = geteuid() != 0 ? "Permission denied" : "Read-only file system";
  EXPECT_EQ(told,
            kCannotReach + folder.string() + " cannot hold Fretlane.socket (" + reason + ").");
}

TEST_F(OneCopyTest, BytesSentAreNeverReadAndAnotherUserIsNotHeard) {
  PosixOneCopy holding(folder.string());
  ASSERT_EQ(holding.TryLock(), OneCopy::Lock::Held);
  const int listener = holding.Listen();
  ASSERT_GE(listener, 0);
  // Another user cannot even connect, even through folders open to all:
  // the socket is the user's alone.
  if (geteuid() == 0) {
    for (const fs::path& open : {root, folder})
      fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      char answer = 'x';
      if (setuid(65534) == 0) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, holding.SocketPath().c_str(), sizeof address.sun_path - 1);
        answer = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 'c'
                 : errno == EACCES                                                       ? 'd'
                                                                                         : 'e';
      }
      (void)!write(result[1], &answer, 1);
      _exit(0);
    }
    close(result[1]);
    char answer = 0;
    ASSERT_EQ(read(result[0], &answer, 1), 1);
    close(result[0]);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(answer, 'd') << "c: connected, e: another failure, x: could not change user";
  }
  // A message header claiming a large body, and a body: a connection is a
  // request and nothing more, however much it sends.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, holding.SocketPath().c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string bytes = std::string("\x0A\x00\x00\x00\x10", 5) + std::string(4096, 'x');
  EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  ASSERT_TRUE(RequestWaiting(listener));
  EXPECT_EQ(holding.TakeRequests(), 1);
  close(fd);
}

// Root may connect to any socket, a copy of another user's included: the
// copy holding the lock (here as the unprivileged user 65534) closes such a
// connection unanswered and does not come to the front for it, while its
// own user's request is answered.
TEST_F(OneCopyTest, AConnectionFromAnotherUserIsClosedUnanswered) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may connect to another user's socket";
  constexpr uid_t kOther = 65534;
  fs::create_directories(folder);
  ASSERT_EQ(chown(folder.c_str(), kOther, kOther), 0) << std::strerror(errno);
  fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec);
  int ready[2], told[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(told), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // Tells 'y' once it listens, then how many of the connections that came
    // were requests, one byte for each connection.
    close(ready[0]);
    close(told[0]);
    char held = 'n';
    if (setgid(kOther) == 0 && setuid(kOther) == 0) {
      PosixOneCopy copy(folder.string());
      if (copy.TryLock() == OneCopy::Lock::Held && copy.Listen() >= 0) held = 'y';
      (void)!write(ready[1], &held, 1);
      for (int connection = 0; held == 'y' && connection < 2; ++connection) {
        const char requests =
            static_cast<char>('0' + (RequestWaiting(copy.Listen()) ? copy.TakeRequests() : 9));
        (void)!write(told[1], &requests, 1);
      }
    } else {
      (void)!write(ready[1], &held, 1);
    }
    _exit(0);
  }
  close(ready[1]);
  close(told[1]);
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 'y') << "the holder could not take the lock as user " << kOther;

  PosixOneCopy asking(folder.string());
  EXPECT_FALSE(asking.AskToRaise(5000)) << "root was answered";
  char requests = 0;
  ASSERT_EQ(read(told[0], &requests, 1), 1);
  EXPECT_EQ(requests, '0') << "root's connection was taken as a request";

  // The holder's own user is heard.
  const pid_t same = fork();
  ASSERT_GE(same, 0);
  if (same == 0) {
    const bool answered = setgid(kOther) == 0 && setuid(kOther) == 0 &&
                          PosixOneCopy(folder.string()).AskToRaise(5000);
    _exit(answered ? 0 : 1);
  }
  int status = -1;
  waitpid(same, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "its own user was not answered";
  ASSERT_EQ(read(told[0], &requests, 1), 1);
  EXPECT_EQ(requests, '1');
  close(ready[0]);
  close(told[0]);
  waitpid(holder, nullptr, 0);
}

}  // namespace
