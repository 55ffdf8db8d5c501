// The lock on a settings file: where it is, that a second taker finds it
// busy and who holds it, from the system's table of locks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "SettingsLockPosix.h"

namespace {

// The lock lies in the settings file's folder, under the file's name with its extension replaced
// by .lock, or with .lock added when it has none.
struct PlaceCase {
  const char* file;
  const char* folder;
  const char* name;
};

class LockPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(LockPlaceTest, BesideTheFile) {
  std::string folder, name;
  SettingsLock::PlaceFor(GetParam().file, &folder, &name);
  EXPECT_EQ(folder, GetParam().folder);
  EXPECT_EQ(name, GetParam().name);
}

// Just the last extension goes, so a.b.conf gives a.b.lock. The dot that starts .hidden begins no
// extension, so the whole name is kept. A path with no folder gives "." and not an empty string.
INSTANTIATE_TEST_SUITE_P(Files, LockPlaceTest,
                         ::testing::Values(
                             // The window's own file has the window's own lock.
                             PlaceCase{"/nowhere/home/.config/Fretlane.conf",
                                       "/nowhere/home/.config", "Fretlane.lock"},
                             PlaceCase{"/nowhere/etc/box.conf", "/nowhere/etc", "box.lock"},
                             PlaceCase{"/nowhere/settings", "/nowhere", "settings.lock"},
                             PlaceCase{"/nowhere/.hidden", "/nowhere", ".hidden.lock"},
                             PlaceCase{"/nowhere/a.b.conf", "/nowhere", "a.b.lock"},
                             PlaceCase{"relative.conf", ".", "relative.lock"}));

struct TableCase {
  const char* name;
  // Text in the form of Linux's /proc/locks: after WRITE comes the process, then the device's
  // major and minor number in hex and the inode in decimal, joined by colons.
  const char* table;
  unsigned major, minor;
  unsigned long inode;
  // 0 when the table names no holder for this file.
  pid_t holder;
};

class LockTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(LockTableTest, FindsTheHolder) {
  EXPECT_EQ(SettingsLock::HolderIn(GetParam().table, GetParam().major, GetParam().minor,
                                   GetParam().inode),
            GetParam().holder);
}

// A line counts when it is a FLOCK lock on the same device and inode. In AmongOthers the first
// line is for the same file but POSIX and the second has another inode, so the answer is 12 from
// the third. A line marked -> is waiting for the lock. Lines too short or unreadable are passed
// over.
INSTANTIATE_TEST_SUITE_P(
    Tables, LockTableTest,
    ::testing::Values(
        TableCase{"One", "1: FLOCK  ADVISORY  WRITE 4242 08:02:1311 0 EOF\n", 8, 2, 1311, 4242},
        TableCase{"DevicesInHex", "1: FLOCK  ADVISORY  WRITE 77 fd:1a:99 0 EOF\n", 0xfd, 0x1a, 99,
                  77},
        TableCase{"AmongOthers",
                  "1: POSIX  ADVISORY  WRITE 10 08:02:1311 0 EOF\n"
                  "2: FLOCK  ADVISORY  WRITE 11 08:02:1312 0 EOF\n"
                  "3: FLOCK  ADVISORY  WRITE 12 08:02:1311 0 EOF\n",
                  8, 2, 1311, 12},
        TableCase{"AWaiterIsNoHolder",
                  "1: FLOCK  ADVISORY  WRITE 12 08:02:1311 0 EOF\n"
                  "1: -> FLOCK  ADVISORY  WRITE 13 08:02:1311 0 EOF\n",
                  8, 2, 1311, 12},
        TableCase{"OnlyAWaiter", "1: -> FLOCK  ADVISORY  WRITE 13 08:02:1311 0 EOF\n", 8, 2, 1311,
                  0},
        TableCase{"AnotherDevice", "1: FLOCK  ADVISORY  WRITE 12 08:03:1311 0 EOF\n", 8, 2, 1311,
                  0},
        TableCase{"Nothing", "", 8, 2, 1311, 0},
        TableCase{"Garbage", "what\n1: FLOCK\n1: FLOCK ADVISORY WRITE x y\n", 8, 2, 1311, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsLock, ASecondTakerFindsItBusyAndWhoHoldsIt) {
  // The process number keeps two runs at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lock-test-" + std::to_string(getpid()));
  // Clears what a run with the same process number may have left. The folder `made` is then
  // absent, so the lock has to create it.
  std::filesystem::remove_all(folder);
  {
    SettingsLock first(folder.string() + "/made", "Fretlane.lock");
    // Two objects in one process stand in for two programs. This needs a lock that goes with the
    // open file; a POSIX record lock would not refuse its own process.
    SettingsLock second(folder.string() + "/made", "Fretlane.lock");
    ASSERT_EQ(first.TryLock(), SettingsLock::State::Held);
    EXPECT_TRUE(first.Held());
    EXPECT_EQ(second.TryLock(), SettingsLock::State::Busy);
    EXPECT_FALSE(second.Held());
    // Asked of the taker that was refused. Both takers live in this process, so the holder found
    // is this process too.
    EXPECT_EQ(second.Holder(), getpid());
    EXPECT_EQ(ProcessName(second.Holder()), ProcessName(getpid()));
    // Without this, the comparison above would also pass with two empty names.
    EXPECT_FALSE(ProcessName(getpid()).empty());
    // Another file's lock is another lock.
    SettingsLock other(folder.string() + "/made", "other.lock");
    EXPECT_EQ(other.TryLock(), SettingsLock::State::Held);
  }
  // Released with its holder.
  SettingsLock again(folder.string() + "/made", "Fretlane.lock");
  EXPECT_EQ(again.TryLock(), SettingsLock::State::Held);
  std::filesystem::remove_all(folder);
}

}  // namespace
