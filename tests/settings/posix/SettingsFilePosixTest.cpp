// The settings file on a POSIX system: files that are not there, not files,
// linked, or cannot be read; a replace, step by step and with each step
// failing, and in places where it cannot be made.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SettingsFile.h"
#include "SettingsFilePosix.h"
#include "settings/SettingsFileCases.h"
#include "support/Files.h"

namespace {

namespace fs = std::filesystem;
using namespace settings_file;

// Whether this program has mounts of its own, which nobody else sees and
// which end with it.
bool g_ownMounts = false;

// ---- Reading what is there ------------------------------------------------------

class SettingsFileTest : public ::testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/fretlane-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    folder = root / "config";
    fs::create_directories(folder);
    path = folder / "Fretlane.conf";
  }
  void TearDown() override {
    umount2(folder.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, ignored);
    fs::remove_all(root, ignored);
  }

  // The names in the folder, sorted.
  std::vector<std::string> Entries() const { return settings_file_cases::Entries(folder); }

  // Makes the folder read-only, as the user's permissions or a read-only
  // mount do (root writes where permission bits forbid it); the error a
  // write there meets, or 0 when this machine allows neither.
  int MakeFolderReadOnly() {
    if (geteuid() != 0) {
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
      return EACCES;
    }
    if (!g_ownMounts) return 0;
    const bool mounted =
        mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    return mounted ? EROFS : 0;
  }

  settings_file_cases::Place Place() const { return {root, folder, path}; }

  // The case's own temporary folder, with the settings folder in it.
  fs::path root;
  fs::path folder;
  fs::path path;
};

TEST_F(SettingsFileTest, WhatIsNotAReadableFileReadsAsNothingOrSaysWhy) {
  struct Case {
    const char* name;
    std::function<std::string(SettingsFileTest&)> make;  // the path to read
    int error;
  };
  std::vector<Case> cases;
  for (const settings_file_cases::Case& c : settings_file_cases::kNothingToRead)
    cases.push_back({c.name, [c](SettingsFileTest& t) { return c.make(t.Place()).string(); }, 0});
  cases.insert(cases.end(),
               {
                   {"ANamedPipe",
                    [](SettingsFileTest& t) {
                      EXPECT_EQ(mkfifo(t.path.c_str(), 0600), 0);
                      return t.path.string();
                    },
                    0},
                   {"ALinkToNothing",
                    [](SettingsFileTest& t) {
                      fs::create_symlink("elsewhere.conf", t.path);
                      return t.path.string();
                    },
                    0},
                   {"ALoopOfLinks",
                    [](SettingsFileTest& t) {
                      fs::create_symlink("Fretlane.conf", t.path);
                      return t.path.string();
                    },
                    ELOOP},
                   // Opens as a plain file, and its first read fails.
                   {"AFileWhoseReadingFails",
                    [](SettingsFileTest&) { return std::string("/proc/self/mem"); }, EIO},
               });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // A pipe opened for reading would wait for a writer forever: the test
    // ends itself rather than wait for the runner's limit.
    alarm(20);
    const Text text = Read(c.make(*this));
    alarm(0);
    EXPECT_EQ(text.kept, "");
    EXPECT_EQ(text.error, c.error) << std::strerror(text.error);
  }
}

// The error Read tells for `path`, read as a user who is not root (as
// another user when the test runs as root, who reads whatever the
// permissions say).
int ReadErrorAsAUser(const fs::path& path) {
  if (geteuid() != 0) return Read(path.string()).error;
  int result[2];
  if (pipe(result) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    const int error = setresuid(65534, 65534, 65534) == 0 ? Read(path.string()).error : -1;
    (void)!write(result[1], &error, sizeof error);
    _exit(0);
  }
  close(result[1]);
  int error = -1;
  if (read(result[0], &error, sizeof error) != sizeof error) error = -1;
  close(result[0]);
  waitpid(child, nullptr, 0);
  return error;
}

TEST_F(SettingsFileTest, AFileThatMayNotBeReadSaysWhy) {
  WriteFile(path, "A=1\n");
  // The way there is open to all: the file itself is what may not be read.
  for (const fs::path& way : {root, folder}) fs::permissions(way, fs::perms::all);
  fs::permissions(path, fs::perms::none);
  EXPECT_EQ(ReadErrorAsAUser(path), EACCES);
}

// A link followed to the file, read and replaced there, and permissions
// kept or made: ALinkedFileIsUpdatedThroughTheLinkWhichStaysALink and
// ASaveKeepsThePermissionsOrMakesThemAsTheUserDoes (StoreTest.cpp), through
// the store and through this file's replace.

// ---- Replacing it ------------------------------------------------------------------

TEST_F(SettingsFileTest, AReplaceMakesOrReplacesTheFileAndLeavesNothingElse) {
  for (const settings_file_cases::Case& c : settings_file_cases::kReplaced) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const fs::path file = c.make(Place());
    const Failure failure = Replace(file.string(), "New=2\n");
    EXPECT_FALSE(failure.Failed()) << std::strerror(failure.error) << failure.notAFile;
    EXPECT_EQ(FileText(file), "New=2\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"Fretlane.conf"});
  }
}

TEST_F(SettingsFileTest, WhereNoFileCanBeMadeTheReplaceSaysWhyAndLeavesEverythingAsItWas) {
  struct Case {
    const char* name;
    // Spoils the place; the error expected, or 0 when the machine cannot
    // make the place.
    std::function<int(SettingsFileTest&)> spoil;
    const char* notAFile;  // or how the failure names what is there
  };
  // What this system tells of the cases every system has.
  const std::map<std::string, int> told = {{"AFolderInItsPlace", EISDIR},
                                           {"NoFolder", ENOENT},
                                           {"AFileWhereTheFolderShouldBe", ENOTDIR}};
  std::vector<Case> cases;
  for (const settings_file_cases::Case& c : settings_file_cases::kNoFileCanBeMade) {
    const int error = told.at(c.name);
    cases.push_back({c.name,
                     [c, error](SettingsFileTest& t) {
                       c.make(t.Place());
                       return error;
                     },
                     ""});
  }
  cases.insert(cases.end(),
               {
                   {"ANamedPipeInItsPlace",
                    [](SettingsFileTest& t) { return mkfifo(t.path.c_str(), 0600) == 0 ? -1 : 0; },
                    " is a named pipe, not a file"},
                   {"AReadOnlyFolder",
                    [](SettingsFileTest& t) {
                      WriteFile(t.path, "Old=1\n");
                      return t.MakeFolderReadOnly();
                    },
                    ""},
                   {"ALoopOfLinks",
                    [](SettingsFileTest& t) {
                      fs::create_symlink("Fretlane.conf", t.path);
                      return ELOOP;
                    },
                    ""},
               });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const int error = c.spoil(*this);
    if (error == 0) {
      std::printf("%s: not allowed here, left out\n", c.name);
      continue;
    }
    const bool isFolder = fs::is_directory(folder);
    const std::vector<std::string> before = isFolder ? Entries() : std::vector<std::string>{};
    // (The test's own reading would wait on a pipe.)
    const bool file = fs::is_regular_file(fs::symlink_status(path));
    const std::string old = file ? FileText(path) : "";
    const Failure failure = Replace(path.string(), "New=2\n");
    EXPECT_TRUE(failure.Failed());
    if (error > 0) {
      EXPECT_EQ(failure.error, error) << std::strerror(failure.error);
      EXPECT_EQ(failure.notAFile, "");
    } else {
      EXPECT_EQ(failure.error, 0);
      EXPECT_EQ(failure.notAFile, path.string() + c.notAFile);
    }
    if (isFolder) {
      EXPECT_EQ(Entries(), before) << "nothing left";
    }
    EXPECT_EQ(fs::is_regular_file(fs::symlink_status(path)), file);
    if (file) {
      EXPECT_EQ(FileText(path), old);
    }
  }
}

// ---- A replace, step by step ---------------------------------------------------

// The system's calls, each noted as it is made ("open new", "write new",
// "fsync folder"...), naming what it is made on; `fail` makes the call
// noted so fail with its error instead of being made.
class Steps {
 public:
  explicit Steps(const fs::path& file)
      : m_file(file.string()), m_folder(file.parent_path().string()) {
    const PosixCalls& system = SystemCalls();
    m_calls.open = [this, system](const char* path, int flags, mode_t mode) {
      const std::string name = path == m_folder ? "folder" : "new";
      if (Failing("open " + name)) return -1;
      const int fd = system.open(path, flags, mode);
      if (fd >= 0) m_names[fd] = name;
      if (name == "new") m_new = path;
      return fd;
    };
    m_calls.fchmod = [this, system](int fd, mode_t mode) {
      return Failing("fchmod " + Name(fd)) ? -1 : system.fchmod(fd, mode);
    };
    m_calls.write = [this, system](int fd, const void* bytes, std::size_t size) -> ssize_t {
      return Failing("write " + Name(fd)) ? -1 : system.write(fd, bytes, size);
    };
    m_calls.fsync = [this, system](int fd) {
      return Failing("fsync " + Name(fd)) ? -1 : system.fsync(fd);
    };
    m_calls.close = [this, system](int fd) {
      const std::string name = Name(fd);
      m_names.erase(fd);
      // The descriptor goes either way, as the system's close does.
      const int closed = system.close(fd);
      return Failing("close " + name) ? -1 : closed;
    };
    m_calls.rename = [this, system](const char* from, const char* to) {
      const std::string what = std::string("rename ") + (from == m_new ? "new" : from) + " " +
                               (to == m_file ? "file" : to);
      return Failing(what) ? -1 : system.rename(from, to);
    };
    m_calls.unlink = [this, system](const char* path) {
      return Failing(std::string("unlink ") + (path == m_new ? "new" : path)) ? -1
                                                                              : system.unlink(path);
    };
  }

  const PosixCalls& Calls() const { return m_calls; }
  const std::vector<std::string>& Made() const { return m_made; }
  void Fail(const std::string& step, int error) {
    m_fail = step;
    m_error = error;
  }

 private:
  std::string Name(int fd) const {
    const auto found = m_names.find(fd);
    return found == m_names.end() ? "fd " + std::to_string(fd) : found->second;
  }
  bool Failing(const std::string& step) {
    m_made.push_back(step);
    if (step != m_fail) return false;
    errno = m_error;
    return true;
  }

  std::string m_file;
  std::string m_folder;
  std::string m_new;
  std::map<int, std::string> m_names;
  std::vector<std::string> m_made;
  std::string m_fail;
  int m_error = 0;
  PosixCalls m_calls;
};

TEST_F(SettingsFileTest, TheNewFileIsOnDiskBeforeItIsRenamedAndTheRenameAfter) {
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "over an old file" : "a new file");
    TearDown();
    SetUp();
    if (old) WriteFile(path, "Old=1\n");
    Steps steps(path);
    ASSERT_FALSE(Replace(path.string(), "New=2\n", steps.Calls()).Failed());
    std::vector<std::string> expected = {"open new"};
    if (old) expected.push_back("fchmod new");  // the old file's permissions
    for (const char* step : {"write new", "fsync new", "close new", "rename new file",
                             "open folder", "fsync folder", "close folder"})
      expected.push_back(step);
    EXPECT_EQ(steps.Made(), expected);
    EXPECT_EQ(FileText(path), "New=2\n");
  }
}

TEST_F(SettingsFileTest, AStepThatFailsIsToldAndLeavesTheOldFileAndNothingElse) {
  struct Case {
    const char* step;
    int error;
    int told;       // the error the replace tells
    bool replaced;  // the file holds the new bytes
  };
  const Case cases[] = {
      {"open new", EACCES, EACCES, false},
      {"fchmod new", EPERM, EPERM, false},
      {"write new", ENOSPC, ENOSPC, false},
      {"fsync new", EIO, EIO, false},
      {"close new", EIO, EIO, false},
      {"rename new file", EXDEV, EXDEV, false},
      {"open folder", EACCES, EACCES, true},
      {"fsync folder", EIO, EIO, true},
      // A file system that cannot sync a folder: its best is enough.
      {"fsync folder", EINVAL, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " failing with " + std::strerror(c.error));
    TearDown();
    SetUp();
    WriteFile(path, "Old=1\n");
    Steps steps(path);
    steps.Fail(c.step, c.error);
    const Failure failure = Replace(path.string(), "New=2\n", steps.Calls());
    EXPECT_EQ(failure.error, c.told) << std::strerror(failure.error);
    EXPECT_EQ(FileText(path), c.replaced ? "New=2\n" : "Old=1\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"Fretlane.conf"}) << "nothing left";
    const std::vector<std::string>& made = steps.Made();
    EXPECT_EQ(std::count(made.begin(), made.end(), "rename new file"),
              c.replaced || std::string(c.step) == "rename new file" ? 1 : 0)
        << "no rename after a step before it failed";
  }
}

// The stamp a read or a replace leaves is the file's until it changes, and
// each way of changing it changes the stamp: one that keeps the size and
// the time apart from a nanosecond too.
TEST_F(SettingsFileTest, AFilesStampChangesWithEveryChangeOfTheFile) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
  };
  auto setTime = [](const fs::path& file, long nanoseconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << std::strerror(errno);
  };
  const Case cases[] = {
      {"written in place, longer", [](const fs::path& file) { WriteFile(file, "A=1\nB=2\n"); }},
      {"written in place, the same size, the time a nanosecond on",
       [&](const fs::path& file) {
         WriteFile(file, "A=2\n");
         setTime(file, 2);
       }},
      {"replaced by another file, the same size and time",
       [&](const fs::path& file) {
         WriteFile(file.string() + ".new", "A=2\n");
         setTime(file.string() + ".new", 1);
         fs::rename(file.string() + ".new", file);
       }},
      {"removed", [](const fs::path& file) { fs::remove(file); }},
      {"a folder in its place",
       [](const fs::path& file) {
         fs::remove(file);
         fs::create_directories(file);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    WriteFile(path, "A=1\n");
    setTime(path, 1);
    const Stamp read = Read(path.string()).stamp;
    EXPECT_TRUE(read.file);
    EXPECT_EQ(read.size, 4u);
    EXPECT_EQ(StampOf(path.string()), read) << "nothing changed yet";
    c.change(path);
    EXPECT_NE(StampOf(path.string()), read);
  }
  // A replace's stamp is the new file's, as it stays once in place.
  TearDown();
  SetUp();
  Stamp replaced;
  ASSERT_FALSE(Replace(path.string(), "New=2\n", &replaced).Failed());
  EXPECT_TRUE(replaced.file);
  EXPECT_EQ(StampOf(path.string()), replaced);
  EXPECT_EQ(Read(path.string()).stamp, replaced);
  // Nothing there, and nothing that is a file, has no stamp.
  EXPECT_EQ(StampOf((folder / "missing").string()), Stamp());
  EXPECT_EQ(StampOf(folder.string()), Stamp());
  EXPECT_EQ(Read((folder / "missing").string()).stamp, Stamp());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  g_ownMounts =
      unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return RUN_ALL_TESTS();
}
