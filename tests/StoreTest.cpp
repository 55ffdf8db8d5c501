// The settings store on its own: what it keeps, when it is on disk, what it
// does with a file that holds garbage or cannot be read or written, with a
// linked file, and with a program killed while it saves. The real store in a
// temporary home; no display, no MIDI.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Settings.h"
#include "support/TempHome.h"

namespace {

namespace fs = std::filesystem;

std::string Path() { return Settings::FilePath().utf8_string(); }
fs::path Folder() { return fs::path(Path()).parent_path(); }

std::string FileText(const fs::path& path = Path()) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const std::string& bytes, const fs::path& path = Path()) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The names in `folder`, sorted.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
    fs::remove_all(Dotfiles(), ignored);
  }
  static fs::path Dotfiles() { return Folder().parent_path() / "dotfiles"; }
};

TEST_F(StoreTest, AFreshAccountGetsItsFolderAndKeepsWhatIsWritten) {
  {
    Settings store;
    store.Write("InputPort", wxString("Guitar:out"));
    store.Write("GhostNoteFilter", 120L);
  }
  Settings again;
  wxString port;
  long length = 0;
  EXPECT_TRUE(again.Read("InputPort", &port));
  EXPECT_EQ(port, "Guitar:out");
  EXPECT_TRUE(again.Read("GhostNoteFilter", &length));
  EXPECT_EQ(length, 120);
}

TEST_F(StoreTest, EveryWriteIsOnDiskWhenItReturns) {
  Settings store;
  store.Write("Tuning3", wxString("c#2"));
  EXPECT_NE(FileText().find("Tuning3=c#2"), std::string::npos) << FileText();
  store.Write("MinVelocityFilter", 7L);
  EXPECT_NE(FileText().find("MinVelocityFilter=7"), std::string::npos) << FileText();
}

TEST_F(StoreTest, AbsentKeysLeaveTheValueAlone) {
  Settings store;
  wxString text = "kept";
  long number = 42;
  EXPECT_FALSE(store.Read("Tuning0", &text));
  EXPECT_FALSE(store.Read("GhostNoteFilter", &number));
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(number, 42);
}

TEST_F(StoreTest, GarbageIsIgnoredAndWhatMakesSenseIsRead) {
  std::string garbage = "[\n=\n==x\nGhostNoteFilter=abc\nMinVelocityFilter=12\n\x01\x02\xff\n";
  std::mt19937 random(11);
  for (int i = 0; i < 65536; ++i) garbage += static_cast<char>(random() & 0xFF);
  WriteFile(garbage);
  Settings store;
  long number = -1;
  EXPECT_FALSE(store.Read("GhostNoteFilter", &number)) << "not a number";
  EXPECT_EQ(number, -1);
  // Whatever else the garbage did, a write now is kept.
  store.Write("GhostNoteFilter", 80L);
  Settings again;
  EXPECT_TRUE(again.Read("GhostNoteFilter", &number));
  EXPECT_EQ(number, 80);
}

TEST_F(StoreTest, AFileThatCannotBeReadOrWrittenReadsNothing) {
  std::filesystem::create_directories(Path());  // a folder where the file should be
  {
    Settings store;
    wxString text = "kept";
    EXPECT_FALSE(store.Read("InputPort", &text));
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(store.Write("InputPort", wxString("Guitar:out")));
    EXPECT_EQ(store.Error(), "Is a directory");
    // Failing again with the same value is still a failure, not a value
    // that is already saved.
    EXPECT_FALSE(store.Write("InputPort", wxString("Guitar:out")));
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"Fretlane.conf"}) << "nothing left";

    // Once the place is free, the same value is saved, with all before it.
    fs::remove(Path());
    EXPECT_TRUE(store.Write("InputPort", wxString("Guitar:out")));
    EXPECT_EQ(store.Error(), "");
  }
  EXPECT_TRUE(fs::is_regular_file(Path()));
  wxString port;
  EXPECT_TRUE(Settings().Read("InputPort", &port));
  EXPECT_EQ(port, "Guitar:out");
}

TEST_F(StoreTest, AFolderThatCannotBeCreatedReadsNothing) {
  const std::filesystem::path folder = std::filesystem::path(Path()).parent_path();
  std::filesystem::create_directories(folder.parent_path());
  std::ofstream(folder.string()) << "";  // a plain file in the folder's place
  {
    Settings store;
    long number = 5;
    EXPECT_FALSE(store.Read("GhostNoteFilter", &number));
    EXPECT_FALSE(store.Write("GhostNoteFilter", 90L));
    EXPECT_EQ(store.Error(), "Not a directory");
  }
  EXPECT_TRUE(fs::is_regular_file(folder));
  fs::remove(folder);
}

TEST_F(StoreTest, ASavedFileKeepsItsPermissions) {
  WriteFile("MinVelocityFilter=3\n");
  fs::permissions(Path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(Settings().Write("MinVelocityFilter", 9L));
  EXPECT_EQ(fs::status(Path()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A new file is made as the user's other new files are.
  fs::remove(Path());
  const mode_t mask = umask(022);
  EXPECT_TRUE(Settings().Write("MinVelocityFilter", 9L));
  umask(mask);
  EXPECT_EQ(fs::status(Path()).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read);
}

// ---- A settings file kept elsewhere and linked in ------------------------------

TEST_F(StoreTest, ALinkedFileIsUpdatedThroughTheLinkWhichStaysALink) {
  struct Case {
    const char* name;
    std::string link;  // what Fretlane.conf points to
    std::string hop;   // when not empty: a second link, in the dotfiles, to the file
    bool targetExists;
  };
  const fs::path target = Dotfiles() / "Fretlane.conf";
  const Case cases[] = {
      {"absolute", target.string(), "", true},
      {"relative", "../dotfiles/Fretlane.conf", "", true},
      {"through a second link", "../dotfiles/current.conf", "Fretlane.conf", true},
      {"to a file not made yet", "../dotfiles/Fretlane.conf", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    fs::create_directories(Folder());
    fs::create_directories(Dotfiles());
    if (c.targetExists) WriteFile("GhostNoteFilter=10\nTuning0=d3\n", target);
    if (!c.hop.empty()) fs::create_symlink(c.hop, Dotfiles() / "current.conf");
    fs::create_symlink(c.link, Path());

    {
      Settings store;
      long length = -1;
      EXPECT_EQ(store.Read("GhostNoteFilter", &length), c.targetExists);
      EXPECT_TRUE(store.Write("GhostNoteFilter", 99L)) << store.Error();
    }
    ASSERT_TRUE(fs::is_symlink(Path()));
    EXPECT_EQ(fs::read_symlink(Path()).string(), c.link);
    if (!c.hop.empty()) {
      EXPECT_TRUE(fs::is_symlink(Dotfiles() / "current.conf"));
    }
    const std::string text = FileText(target);
    EXPECT_NE(text.find("GhostNoteFilter=99"), std::string::npos) << text;
    if (c.targetExists) {
      EXPECT_NE(text.find("Tuning0=d3"), std::string::npos) << text;
    }
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"Fretlane.conf"});
    const std::vector<std::string> dotfiles =
        c.hop.empty() ? std::vector<std::string>{"Fretlane.conf"}
                      : std::vector<std::string>{"Fretlane.conf", "current.conf"};
    EXPECT_EQ(Entries(Dotfiles()), dotfiles);
  }
}

// ---- Killed while saving ---------------------------------------------------------

const char* const kKeys[] = {"InputPort",       "OutputPort",       "Tuning0", "Tuning1",
                             "Tuning2",         "Tuning3",          "Tuning4", "Tuning5",
                             "GhostNoteFilter", "MinVelocityFilter"};

// The child: brings every key to the newest round, then writes round after
// round, one key at a time, until it is killed. Tells `ready` once it has
// saved once.
[[noreturn]] void WriteUntilKilled(int ready) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  Settings store;
  long round = 0;
  store.Read(kKeys[0], &round);
  auto save = [&](const char* key, long value) {
    if (!store.Write(key, value)) _exit(3);
    if (ready >= 0) {
      if (write(ready, "s", 1) != 1) _exit(4);
      close(ready);
      ready = -1;
    }
  };
  for (const char* key : kKeys) {
    long value = -1;
    store.Read(key, &value);
    if (value != round) save(key, round);
  }
  for (;;) {
    ++round;
    for (const char* key : kKeys) save(key, round);
  }
}

// The file as the child's store writes it, with these values.
std::string Expected(const std::vector<long>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i)
    text += std::string(kKeys[i]) + "=" + std::to_string(values[i]) + "\n";
  return text;
}

TEST_F(StoreTest, KilledWhileSavingLeavesTheOldOrTheNewValueOfEveryKey) {
  {
    Settings store;
    for (const char* key : kKeys) ASSERT_TRUE(store.Write(key, 0L));
  }
  std::mt19937 random(3);
  std::vector<long> before(std::size(kKeys), 0);
  const int kKills = 300;
  for (int kill = 0; kill < kKills; ++kill) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      WriteUntilKilled(ready[1]);
    }
    close(ready[1]);
    char saved = 0;
    const bool started = read(ready[0], &saved, 1) == 1;
    close(ready[0]);
    // Somewhere in the next saves: each takes a few milliseconds on a disk.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 10000));
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(started) << "the child could not save: exit " << WEXITSTATUS(status);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);

    // The file is there and whole: every key holds the round it had or the
    // next one, the keys written first being the ones that moved on.
    struct stat file;
    ASSERT_EQ(lstat(Path().c_str(), &file), 0) << "after kill " << kill;
    ASSERT_TRUE(S_ISREG(file.st_mode));
    std::vector<long> after;
    Settings read;
    for (const char* key : kKeys) {
      long value = -1;
      EXPECT_TRUE(read.Read(key, &value)) << key;
      after.push_back(value);
    }
    ASSERT_EQ(FileText(), Expected(after)) << "after kill " << kill;
    const long round = after[0];
    for (std::size_t i = 0; i < after.size(); ++i) {
      ASSERT_TRUE(after[i] == round || after[i] == round - 1) << kKeys[i] << " after kill " << kill;
      if (i > 0) {
        ASSERT_LE(after[i], after[i - 1]) << kKeys[i] << " after kill " << kill;
      }
    }
    // Nothing saved before the kill is lost.
    long moved = 0;
    for (std::size_t i = 0; i < after.size(); ++i) moved += after[i] - before[i];
    ASSERT_GT(moved, 0) << "after kill " << kill;
    before = after;
  }
  // A kill between making the new file and renaming it leaves that file;
  // it is never read.
  std::printf("%d kills, last round %ld, %zu unfinished new files\n", kKills, before[0],
              Entries(Folder()).size() - 1);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TempHome home;
  wxInitializer toolkit;
  if (!toolkit.IsOk()) return 1;
  return RUN_ALL_TESTS();
}
