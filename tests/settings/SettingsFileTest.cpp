// The settings file on its own, without the toolkit: what is kept of a file
// at and just past each bound, however its reads are split, on every
// system. What each system's files add (odd files, links, a replace step by
// step) is in SettingsFilePosixTest.cpp and windows/SettingsFileWindowsTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SettingsFile.h"
#include "SettingsMerge.h"
#include "StoredNumber.h"
#include "support/Files.h"

namespace {

namespace fs = std::filesystem;
using namespace settings_file;

// A new folder of the test's own in the system's temporary folder.
fs::path NewTemporaryFolder() {
  std::random_device entropy;
  for (;;) {
    const fs::path folder =
        fs::temp_directory_path() / ("fretlane-file-" + std::to_string(entropy()));
    if (fs::create_directory(folder)) return folder;
  }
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
     SettingLines(kLinesAtMost),
     {kLinesAtMost, 16 * kLinesAtMost, Cut::None, 0, 0, 0}},
    {"OneLineMore",
     SettingLines(kLinesAtMost + 1),
     {kLinesAtMost, 16 * kLinesAtMost, Cut::Lines, 0, 0, 0}},
    {"LinesLeftOutDoNotCount",
     LineOf(kLongestLine + 1) + "\n" + SettingLines(kLinesAtMost),
     {kLinesAtMost, 16 * kLinesAtMost, Cut::None, 1, 0, 0}},
    // 512 lines of 128 bytes: the most that is kept.
    {"AsManyBytesAsKept",
     SettingLines(kKeepAtMost / 128, 128),
     {512, kKeepAtMost, Cut::None, 0, 0, 0}},
    {"OneByteMore",
     SettingLines(kKeepAtMost / 128, 128) + "x",
     {512, kKeepAtMost, Cut::Bytes, 0, 0, 0}},
    // Without its end, the last line is kept with one: one byte too many.
    {"AsManyBytesWithoutTheLastEnd",
     Unended(SettingLines(kKeepAtMost / 128, 128)),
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
  const fs::path folder = NewTemporaryFolder();
  const fs::path path = folder / "Fretlane.conf";
  WriteFile(path, bound.text);
  const Text text = Read(path.u8string());
  ExpectKept(text, bound.kept);
  EXPECT_EQ(text.kept, KeepInPieces(bound.text, 65536).kept);
  fs::remove_all(folder);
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

// A file being written may end in the middle of a line: such a last line
// is kept, and marked, so that the lines the file holds whole are known.
TEST(TextKeeperTest, AnUnendedLastLineIsMarked) {
  struct Case {
    const char* name;
    std::string bytes;
    bool unended;
    std::string ended;  // Ended()
  };
  const Case cases[] = {
      {"nothing", "", false, ""},
      {"ended", "A=1\nB=2\n", false, "A=1\nB=2\n"},
      {"unended", "A=1\nB=", true, "A=1\n"},
      {"one unended line", "A=1", true, ""},
      {"after the mark of the encoding",
       "\xEF\xBB\xBF"
       "A=1",
       true, ""},
      {"unended and left out", "A=1\n" + LineOf(kLongestLine + 1), true, "A=1\n"},
      {"an empty last line", "A=1\n\n", false, "A=1\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t piece : {std::size_t(1), std::size_t(5), std::size_t(4096)}) {
      const Text text = KeepInPieces(c.bytes, piece);
      EXPECT_EQ(text.unended, c.unended) << "in pieces of " << piece;
      EXPECT_EQ(std::string(text.Ended()), c.ended) << "in pieces of " << piece;
    }
  }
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

// ---- A file read while it is written ---------------------------------------------------

// An editor that writes the file in place: it empties the file, then
// writes it piece by piece, each piece handed to the system at once.
class InPlaceEditor {
 public:
  explicit InPlaceEditor(const fs::path& path) : m_file(path, std::ios::binary | std::ios::trunc) {}
  void Write(const std::string& piece) { m_file << piece << std::flush; }

 private:
  std::ofstream m_file;
};

TEST(ReadSettledTest, AFileWrittenInPlaceIsReadOnceItIsWritten) {
  const fs::path folder = NewTemporaryFolder();
  const fs::path path = folder / "Fretlane.conf";
  WriteFile(path, "Old=1\n");
  const std::string whole = "A=1\nB=2\nC=3\n";
  std::mutex lock;
  std::condition_variable woken;
  bool begun = false;
  std::thread editor([&] {
    InPlaceEditor file(path);
    file.Write(whole.substr(0, 6));  // "A=1\nB="
    {
      const std::lock_guard<std::mutex> held(lock);
      begun = true;
    }
    woken.notify_all();
    // The rest comes a moment later, as from an editor that takes its time.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    file.Write(whole.substr(6));
  });
  {
    std::unique_lock<std::mutex> held(lock);
    woken.wait(held, [&] { return begun; });
  }
  const Text text = ReadSettled(path.string(), kSettleQuiet);
  editor.join();
  EXPECT_EQ(text.kept, whole);
  EXPECT_FALSE(text.unended);
  EXPECT_FALSE(text.changing);
  EXPECT_TRUE(text.stamp == StampOf(path.string()));
  fs::remove_all(folder);
}

TEST(ReadSettledTest, AFileLeftAloneIsReadAsItIsWhateverItsTime) {
  const fs::path folder = NewTemporaryFolder();
  const fs::path path = folder / "Fretlane.conf";
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string kept;
    bool file;
  };
  const Case cases[] = {
      {"nothing there", [] {}, "", false},
      {"written long ago",
       [&] {
         WriteFile(path, "A=1\n");
         fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(24));
       },
       "A=1\n", true},
      {"written just now", [&] { WriteFile(path, "A=1\nB=2"); }, "A=1\nB=2\n", true},
      // Kept on a machine whose clock is ahead of this one's.
      {"its time ahead of the clock",
       [&] {
         WriteFile(path, "A=1\n");
         fs::last_write_time(path, fs::last_write_time(path) + std::chrono::hours(1));
       },
       "A=1\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(path, ignored);
    c.make();
    const Text text = ReadSettled(path.string(), kSettleQuiet);
    EXPECT_EQ(text.kept, c.kept);
    EXPECT_EQ(text.stamp.file, c.file);
    EXPECT_FALSE(text.changing);
    EXPECT_EQ(text.error, 0);
  }
  fs::remove_all(folder);
}

TEST(ReadSettledTest, AFileThatNeverSettlesIsReadAsItIsAtLastAndSaidToBeChanging) {
  const fs::path folder = NewTemporaryFolder();
  const fs::path path = folder / "Fretlane.conf";
  WriteFile(path, "A=0\n");
  std::atomic<bool> stop{false};
  std::thread editor([&] {
    for (int round = 1; !stop; ++round) {
      InPlaceEditor file(path);
      file.Write("A=" + std::to_string(round) + "\n");
    }
  });
  // Left alone far longer than the editor ever leaves it.
  const Text text = ReadSettled(path.string(), std::chrono::milliseconds(200));
  stop = true;
  editor.join();
  EXPECT_TRUE(text.changing);
  fs::remove_all(folder);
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
    bool whole = true;  // the file read to the end of a line, settled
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
      {"a key removed",
       {{"A", "1"}, {"B", "2"}, {"C", "3"}},
       {},
       {{"A", "1"}, {"C", "3"}},
       {{"A", "1"}, {"C", "3"}},
       {"B"}},
      // What a file cut short, emptied or half written lacks is kept.
      {"half the keys gone",
       {{"A", "1"}, {"B", "2"}},
       {},
       {{"A", "1"}},
       {{"A", "1"}, {"B", "2"}},
       {}},
      {"every key gone", {{"A", "1"}, {"B", "2"}}, {}, {}, {{"A", "1"}, {"B", "2"}}, {}},
      {"a key removed from a file not whole",
       {{"A", "1"}, {"B", "2"}, {"C", "3"}},
       {},
       {{"A", "1"}, {"C", "3"}},
       {{"A", "1"}, {"B", "2"}, {"C", "3"}},
       {},
       false},
      {"a key edited in a file not whole",
       {{"A", "1"}, {"B", "2"}},
       {},
       {{"A", "1"}, {"B", "9"}},
       {{"A", "1"}, {"B", "9"}},
       {"B"},
       false},
      {"the program's changes beside a file emptied",
       {{"A", "5"}, {"B", "2"}},
       {"A"},
       {},
       {{"A", "5"}, {"B", "2"}},
       {}},
      {"the program's own changes are not counted",
       {{"A", "1"}, {"B", "2"}, {"M", "5"}, {"N", "6"}},
       {"M", "N"},
       {{"A", "1"}, {"M", "0"}, {"N", "0"}},
       {{"A", "1"}, {"B", "2"}, {"M", "5"}, {"N", "6"}},
       {}},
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
    const Merged merged = MergeEdits(row.held, row.changed, row.file, row.whole);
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

// A stored setting's text as a number: as the toolkit reads one, but a
// number beyond long's range (on Windows, 32 bits) is long's end.
TEST(ParseStoredNumber, ReadsNumbersAndTakesOverflowAsLongsEnd) {
  const struct {
    const char* text;
    bool number;
    long value;
  } cases[] = {
      {"0", true, 0},
      {"50", true, 50},
      {"-1", true, -1},
      {"+7", true, 7},
      {" 12 ", true, 12},
      {"2147483647", true, 2147483647L},
      {"-2147483648", true, -2147483647L - 1},
      {"99999999999", true, LONG_MAX >= 99999999999LL ? long(99999999999LL) : LONG_MAX},
      {"9223372036854775807", true, LONG_MAX},
      {"18446744073709551617", true, LONG_MAX},  // 2^64 + 1
      {"10000000000000000000000", true, LONG_MAX},
      {"-10000000000000000000000", true, LONG_MIN},
      {"", false, -5},
      {" ", false, -5},
      {"fifty", false, -5},
      {"12abc", false, -5},
      {"1e3", false, -5},
      {"0x10", false, -5},
      {"- 3", false, -5},
  };
  for (const auto& c : cases) {
    long value = -5;
    EXPECT_EQ(ParseStoredNumber(c.text, &value), c.number) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

}  // namespace
