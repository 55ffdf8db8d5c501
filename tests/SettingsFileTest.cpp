// The settings file on its own, without the toolkit: what is kept of a file
// at and just past each bound, however its reads are split; files that are
// not there, not files, linked, or cannot be read; a replace, step by step
// and with each step failing, and in places where it cannot be made.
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
#include "SettingsMerge.h"
#include "support/Files.h"

namespace {

namespace fs = std::filesystem;
using namespace settings_file;

// Whether this program has mounts of its own, which nobody else sees and
// which end with it.
bool g_ownMounts = false;

// Lines "K<n>=" padded with 'v' to `width` bytes each (the newline
// included), as many as `count`.
std::string Lines(std::size_t count, std::size_t width = 16) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    std::string line = "K" + std::to_string(i) + "=";
    line.resize(width - 1, 'v');
    text += line + "\n";
  }
  return text;
}

// `text` without the end of its last line, the same size.
std::string Unended(std::string text) {
  text.back() = 'v';
  return text;
}

// A line of `size` bytes, without its end.
std::string LineOf(std::size_t size) { return "Long=" + std::string(size - 5, 'x'); }

// What a reading is expected to keep and meet.
struct Kept {
  std::size_t lines;
  std::size_t bytes;
  Cut cut;
  std::size_t tooLong;
  std::size_t withNul;
  std::size_t notUtf8;
};

std::string Describe(const Text& text) {
  return "lines " + std::to_string(text.lines) + ", bytes " + std::to_string(text.kept.size()) +
         ", cut " + std::to_string(static_cast<int>(text.cut)) + ", too long " +
         std::to_string(text.tooLong) + ", with NUL " + std::to_string(text.withNul) +
         ", not UTF-8 " + std::to_string(text.notUtf8) + ", error " + std::to_string(text.error);
}

void ExpectKept(const Text& text, const Kept& kept) {
  SCOPED_TRACE(Describe(text));
  EXPECT_EQ(text.lines, kept.lines);
  EXPECT_EQ(text.kept.size(), kept.bytes);
  EXPECT_EQ(text.cut, kept.cut);
  EXPECT_EQ(text.tooLong, kept.tooLong);
  EXPECT_EQ(text.withNul, kept.withNul);
  EXPECT_EQ(text.notUtf8, kept.notUtf8);
  EXPECT_EQ(text.error, 0);
}

// `bytes` through a keeper, read `piece` bytes at a time as far as the
// keeper wants them.
Text KeepInPieces(const std::string& bytes, std::size_t piece) {
  TextKeeper keeper;
  std::size_t at = 0;
  while (at < bytes.size() && keeper.Wanted() > 0) {
    const std::size_t size = std::min({piece, keeper.Wanted(), bytes.size() - at});
    keeper.Take(bytes.data() + at, size);
    at += size;
  }
  return keeper.Finish(bytes.size(), 0);
}

// ---- What is kept, at and past each bound ------------------------------------------

struct Bound {
  const char* name;
  std::string text;
  Kept kept;
};

const std::string kLongest = LineOf(kLongestLine);

const Bound kBounds[] = {
    {"Empty", "", {0, 0, Cut::None, 0, 0, 0}},
    {"LastLineWithoutEnd", "A=1\nB=2", {2, 8, Cut::None, 0, 0, 0}},
    {"EmptyLinesAreLines", "\n\nA=1\n", {3, 6, Cut::None, 0, 0, 0}},
    {"MarkOfTheEncodingDropped",
     "\xEF\xBB\xBF"
     "A=1\n",
     {1, 4, Cut::None, 0, 0, 0}},
    {"LineOfTheLongestLength", kLongest + "\nA=1\n", {2, kLongestLine + 1 + 4, Cut::None, 0, 0, 0}},
    {"LineOneByteLonger", LineOf(kLongestLine + 1) + "\nA=1\n", {1, 4, Cut::None, 1, 0, 0}},
    {"LastLineOneByteLonger", "A=1\n" + LineOf(kLongestLine + 1), {1, 4, Cut::None, 1, 0, 0}},
    {"TenMegabyteLine", "A=1\n" + LineOf(10 << 20) + "\nB=2\n", {2, 8, Cut::None, 1, 0, 0}},
    {"NulInALine", std::string("A=1\nB=\0\nC=3\n", 12), {2, 8, Cut::None, 0, 1, 0}},
    {"NotUtf8", "A=1\nB=\xff\xfe\nC=\xC3\xA9\n", {2, 9, Cut::None, 0, 0, 1}},
    {"AsManyLinesAsKept",
     Lines(kLinesAtMost),
     {kLinesAtMost, 16 * kLinesAtMost, Cut::None, 0, 0, 0}},
    {"OneLineMore",
     Lines(kLinesAtMost + 1),
     {kLinesAtMost, 16 * kLinesAtMost, Cut::Lines, 0, 0, 0}},
    {"LinesLeftOutDoNotCount",
     LineOf(kLongestLine + 1) + "\n" + Lines(kLinesAtMost),
     {kLinesAtMost, 16 * kLinesAtMost, Cut::None, 1, 0, 0}},
    // 512 lines of 128 bytes: the most that is kept.
    {"AsManyBytesAsKept", Lines(kKeepAtMost / 128, 128), {512, kKeepAtMost, Cut::None, 0, 0, 0}},
    {"OneByteMore", Lines(kKeepAtMost / 128, 128) + "x", {512, kKeepAtMost, Cut::Bytes, 0, 0, 0}},
    // Without its end, the last line is kept with one: one byte too many.
    {"AsManyBytesWithoutTheLastEnd",
     Unended(Lines(kKeepAtMost / 128, 128)),
     {511, kKeepAtMost - 128, Cut::Bytes, 0, 0, 0}},
};

class SettingsFileBoundTest : public ::testing::TestWithParam<Bound> {};

TEST_P(SettingsFileBoundTest, KeepsTheSameHoweverTheReadsAreSplit) {
  const Bound& bound = GetParam();
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{7}, kLongestLine, std::size_t{65536}, bound.text.size() + 1}) {
    if (piece == 1 && bound.text.size() > (1 << 20)) continue;  // too slow to be worth it
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    ExpectKept(KeepInPieces(bound.text, piece), bound.kept);
  }
}

TEST_P(SettingsFileBoundTest, ReadFromAFileKeepsTheSame) {
  const Bound& bound = GetParam();
  char pattern[] = "/tmp/fretlane-file-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path path = fs::path(pattern) / "Fretlane.conf";
  WriteFile(path, bound.text);
  const Text text = Read(path.string());
  ExpectKept(text, bound.kept);
  EXPECT_EQ(text.kept, KeepInPieces(bound.text, 65536).kept);
  fs::remove_all(pattern);
}

INSTANTIATE_TEST_SUITE_P(Bounds, SettingsFileBoundTest, ::testing::ValuesIn(kBounds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextKeeperTest, WhatIsKeptIsTheLinesThemselves) {
  const Text text = KeepInPieces(
      "\xEF\xBB\xBF"
      "A=1\nB=\xff\nC=3",
      2);
  EXPECT_EQ(text.kept, "A=1\nC=3\n");
}

// Past kScanAtMost nothing more is read: a file larger than that is cut
// there, one that ends there is whole.
TEST(TextKeeperTest, TheFileIsLookedThroughAsFarAsTheScanBound) {
  const std::string head = "A=1\n";
  const std::string tail = "B=2";
  const std::string filler = LineOf(kScanAtMost - head.size() - tail.size() - 1) + "\n";
  const std::string whole = head + filler + tail;
  ASSERT_EQ(whole.size(), kScanAtMost);
  struct Case {
    const char* name;
    std::string text;
    Kept kept;
  };
  const Case cases[] = {
      {"EndsAtTheBound", whole, {2, 8, Cut::None, 1, 0, 0}},
      {"OneByteMore", whole + "\n", {1, 4, Cut::Scan, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextKeeper keeper;
    std::size_t taken = 0;
    while (keeper.Wanted() > 0 && taken < c.text.size()) {
      const std::size_t size = std::min<std::size_t>(65536, c.text.size() - taken);
      ASSERT_LE(size, keeper.Wanted());
      keeper.Take(c.text.data() + taken, size);
      taken += size;
    }
    EXPECT_EQ(taken, kScanAtMost) << "read no further than the bound";
    EXPECT_EQ(keeper.Wanted(), 0u);
    ExpectKept(keeper.Finish(c.text.size(), 0), c.kept);
  }
}

TEST(TextKeeperTest, AnErrorKeepsWhatCameBeforeItButNotAnUnendedLine) {
  TextKeeper keeper;
  keeper.Take("A=1\nB=", 6);
  const Text text = keeper.Finish(100, EIO);
  EXPECT_EQ(text.kept, "A=1\n");
  EXPECT_EQ(text.error, EIO);
}

TEST(TextKeeperTest, Utf8AsTheStoreReadsIt) {
  struct Case {
    const char* bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"", true},
      {"plain=ascii", true},
      {"\xC2\x80 \xDF\xBF", true},                  // two bytes, least and most
      {"\xE0\xA0\x80 \xEF\xBF\xBF", true},          // three
      {"\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", true},  // four
      // The lead bytes are checked, the code points are not.
      {"\xE0\x80\x80", true},
      {"\xED\xA0\x80", true},
      {"\xF4\x90\x80\x80", true},
      {"\x80", false},
      {"\xBF", false},
      {"\xC0\x80", false},
      {"\xC1\xBF", false},
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\xC3", false},          // cut short
      {"\xE2\x82", false},      // cut short
      {"\xF0\x90\x80", false},  // cut short
      {"\xC3\x28", false},      // not a continuation
      {"\xE2\x28\xA1", false},  // not a continuation
      {"\xF0\x90\x80\xC0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsStoreUtf8(c.bytes), c.utf8) << "bytes " << ::testing::PrintToString(c.bytes);
  }
}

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
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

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
  const Case cases[] = {
      {"Missing", [](SettingsFileTest& t) { return t.path.string(); }, 0},
      {"AFileWhereTheFolderShouldBe",
       [](SettingsFileTest& t) {
         WriteFile(t.root / "file", "A=1\n");
         return (t.root / "file" / "Fretlane.conf").string();
       },
       0},
      {"AFolder",
       [](SettingsFileTest& t) {
         fs::create_directories(t.path);
         return t.path.string();
       },
       0},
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
      {"AFileWhoseReadingFails", [](SettingsFileTest&) { return std::string("/proc/self/mem"); },
       EIO},
  };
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

TEST_F(SettingsFileTest, ALinkIsFollowedToTheFile) {
  WriteFile(root / "dotfiles" / "settings", "A=1\n");
  fs::create_symlink("../dotfiles/settings", path);
  EXPECT_EQ(Read(path.string()).kept, "A=1\n");
}

// ---- Replacing it ------------------------------------------------------------------

TEST_F(SettingsFileTest, AReplaceMakesOrReplacesTheFileAndLeavesNothingElse) {
  struct Case {
    const char* name;
    std::function<void(SettingsFileTest&)> make;
    fs::path file;  // where the bytes go, from the folder
  };
  const Case cases[] = {
      {"New", [](SettingsFileTest&) {}, "Fretlane.conf"},
      {"Old", [](SettingsFileTest& t) { WriteFile(t.path, "Old=1\n"); }, "Fretlane.conf"},
      {"Linked",
       [](SettingsFileTest& t) {
         WriteFile(t.root / "dotfiles" / "settings", "Old=1\n");
         fs::create_symlink("../dotfiles/settings", t.path);
       },
       "../dotfiles/settings"},
      {"LinkedToNothingYet",
       [](SettingsFileTest& t) {
         fs::create_directories(t.root / "dotfiles");
         fs::create_symlink(t.root / "dotfiles" / "settings", t.path);
       },
       "../dotfiles/settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.make(*this);
    const fs::file_type before = fs::symlink_status(path).type();
    const Failure failure = Replace(path.string(), "New=2\n");
    EXPECT_FALSE(failure.Failed()) << std::strerror(failure.error) << failure.notAFile;
    EXPECT_EQ(FileText(folder / c.file), "New=2\n");
    if (before != fs::file_type::not_found) {
      EXPECT_EQ(fs::symlink_status(path).type(), before) << "a link stays a link";
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"Fretlane.conf"});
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

TEST_F(SettingsFileTest, AReplaceKeepsThePermissionsOrMakesThemAsTheUserDoes) {
  WriteFile(path, "Old=1\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_FALSE(Replace(path.string(), "New=2\n").Failed());
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  fs::remove(path);
  const mode_t mask = umask(027);
  ASSERT_FALSE(Replace(path.string(), "New=2\n").Failed());
  umask(mask);
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SettingsFileTest, WhereNoFileCanBeMadeTheReplaceSaysWhyAndLeavesEverythingAsItWas) {
  struct Case {
    const char* name;
    // Spoils the place; the error expected, or 0 when the machine cannot
    // make the place.
    std::function<int(SettingsFileTest&)> spoil;
    const char* notAFile;  // or how the failure names what is there
  };
  const Case cases[] = {
      {"AFolderInItsPlace",
       [](SettingsFileTest& t) {
         fs::create_directories(t.path);
         return EISDIR;
       },
       ""},
      {"ANamedPipeInItsPlace",
       [](SettingsFileTest& t) { return mkfifo(t.path.c_str(), 0600) == 0 ? -1 : 0; },
       " is a named pipe, not a file"},
      {"NoFolder",
       [](SettingsFileTest& t) {
         fs::remove_all(t.folder);
         return ENOENT;
       },
       ""},
      {"AFileWhereTheFolderShouldBe",
       [](SettingsFileTest& t) {
         fs::remove_all(t.folder);
         WriteFile(t.folder, "");
         return ENOTDIR;
       },
       ""},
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
  };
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

// ---- What a save keeps of edits made on disk ------------------------------------------

TEST(MergeEditsTest, TheProgramsChangesWinAndTheFileDecidesTheRest) {
  struct Row {
    const char* name;
    Values held;
    std::set<std::string> changed;
    Values file;
    Values merged;
    std::vector<std::string> fromFile;
  };
  const Row rows[] = {
      {"nothing edited",
       {{"A", "1"}, {"B", "2"}},
       {},
       {{"A", "1"}, {"B", "2"}},
       {{"A", "1"}, {"B", "2"}},
       {}},
      {"a key edited",
       {{"A", "1"}, {"B", "2"}},
       {},
       {{"A", "1"}, {"B", "9"}},
       {{"A", "1"}, {"B", "9"}},
       {"B"}},
      {"a key added",
       {{"A", "1"}},
       {},
       {{"A", "1"}, {"G/New", "x"}},
       {{"A", "1"}, {"G/New", "x"}},
       {"G/New"}},
      {"a key removed", {{"A", "1"}, {"B", "2"}}, {}, {{"A", "1"}}, {{"A", "1"}}, {"B"}},
      {"the program's change beside an edit",
       {{"A", "5"}, {"B", "2"}},
       {"A"},
       {{"A", "1"}, {"B", "9"}},
       {{"A", "5"}, {"B", "9"}},
       {"B"}},
      {"the same key changed by both", {{"A", "5"}}, {"A"}, {{"A", "7"}}, {{"A", "5"}}, {}},
      {"a key the program added, removed on disk",
       {{"A", "5"}, {"B", "2"}},
       {"A"},
       {{"B", "2"}},
       {{"A", "5"}, {"B", "2"}},
       {}},
      {"a key the program changed, not in the file", {{"A", "5"}}, {"A"}, {}, {{"A", "5"}}, {}},
      {"changed by the program, held no more",
       {{"B", "2"}},
       {"A"},
       {{"A", "1"}, {"B", "2"}},
       {{"B", "2"}},
       {}},
      {"everything at once",
       {{"Keep", "k"}, {"Mine", "new"}, {"Edited", "old"}, {"Removed", "r"}},
       {"Mine"},
       {{"Keep", "k"}, {"Mine", "old"}, {"Edited", "hand"}, {"Added", "a"}},
       {{"Keep", "k"}, {"Mine", "new"}, {"Edited", "hand"}, {"Added", "a"}},
       {"Added", "Edited", "Removed"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Merged merged = MergeEdits(row.held, row.changed, row.file);
    EXPECT_EQ(merged.values, row.merged);
    EXPECT_EQ(merged.fromFile, row.fromFile);
  }
}

// ---- Where the file is kept -------------------------------------------------------

TEST(ConfigFolderTest, AnAbsoluteConfigHomeOrElseDotConfigInTheHome) {
  struct Row {
    const char* configHome;  // null: not set
    const char* home;
    const char* folder;
  };
  const Row rows[] = {
      {"/srv/me/config", "/home/me", "/srv/me/config"},
      {"/srv/me/config/", "/home/me", "/srv/me/config"},
      {"/", "/home/me", "/"},
      {nullptr, "/home/me", "/home/me/.config"},
      {"", "/home/me", "/home/me/.config"},
      // Relative: the rules say to ignore it.
      {"config", "/home/me", "/home/me/.config"},
      {"./config", "/home/me", "/home/me/.config"},
      {"../elsewhere/config", "/home/me", "/home/me/.config"},
      {"~/config", "/home/me", "/home/me/.config"},
      {nullptr, "/home/me/", "/home/me/.config"},
      {nullptr, "/", "/.config"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ConfigFolder(row.configHome, row.home), row.folder)
        << (row.configHome ? row.configHome : "(not set)") << ", home " << row.home;
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  g_ownMounts =
      unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return RUN_ALL_TESTS();
}
