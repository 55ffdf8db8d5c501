// The settings file on Windows: files that are not there, not files, open
// in another program, or named in letters beyond ASCII; a replace, step by
// step and with each step failing, and in places where it cannot be made.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "SettingsFile.h"
#include "SettingsFileWindows.h"
#include "settings/SettingsFileCases.h"
#include "support/Files.h"

namespace {

namespace fs = std::filesystem;
using namespace settings_file;

// Gives an error as its number and the system's wording for it, so that a failed check on an error
// code can be read without looking the code up.
std::string Words(int error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system makes the buffer and writes its address through the pointer,
  // hence the cast; LocalFree gives it back. IGNORE_INSERTS leaves marks such as %1 as they are,
  // since no arguments are passed. When there is no text for the code, the pointer stays null: the
  // words are then the number and a space, and LocalFree accepts null.
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  const std::string words = std::to_string(error) + " " + (text ? Utf8(text) : std::string());
  LocalFree(text);
  return words;
}

class SettingsFileWindowsTest : public ::testing::Test {
 public:
  void SetUp() override {
    std::random_device entropy;
    // create_directory returns false when the folder is there already, so a number in use leads to
    // another draw and the root is new to this case.
    do {
      root = fs::temp_directory_path() / ("fretlane-file-" + std::to_string(entropy()));
    } while (!fs::create_directory(root));
    folder = root / "config";
    fs::create_directories(folder);
    path = folder / "Fretlane.conf";
  }
  // Tests also call this between their cases, followed by SetUp, so it has to leave the fixture
  // fit for another start, and the framework calls it once more at the end.
  void TearDown() override {
    // Handles go first: a file held without FILE_SHARE_DELETE cannot be deleted. The list is then
    // cleared, or the next TearDown would close the same handles again.
    for (HANDLE held : m_held) CloseHandle(held);
    m_held.clear();
    std::error_code ignored;
    // Windows refuses to delete a read-only file, so the marks that cases put on come off before
    // the folder is removed.
    for (const auto& entry : fs::recursive_directory_iterator(root, ignored))
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(root, ignored);
  }

  // The names in the folder, sorted.
  std::vector<std::string> Entries() const { return settings_file_cases::Entries(folder); }

  // A new folder for the next case, with "Old=1" in the settings file
  // marked with `attributes`; no file for 0.
  void StartWithAnOldFile(DWORD attributes) {
    // Ends what the last case left, its held handles included. The root is a new one afterwards,
    // so callers must read `path` after this call, not before.
    TearDown();
    SetUp();
    if (!attributes) return;
    WriteFile(path, "Old=1\n");
    // The mark goes on after the text is written, since a read-only file cannot be opened for
    // writing. A failing ASSERT returns from this function alone, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
  }

  // Opens `file` as another program might: sharing only `share` with
  // others, until the case ends.
  void Hold(const fs::path& file, DWORD share) {
    // OPEN_EXISTING makes nothing, so the file must be written before it is held. A `share` of 0
    // makes other opens fail with a sharing violation until TearDown closes the handle.
    const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << Words(int(GetLastError()));
    m_held.push_back(held);
  }

  settings_file_cases::Place Place() const { return {root, folder, path}; }

  fs::path root;
  fs::path folder;
  fs::path path;

 private:
  std::vector<HANDLE> m_held;
};

// ---- Reading what is there ------------------------------------------------------

TEST_F(SettingsFileWindowsTest, WhatIsNotAReadableFileReadsAsNothingOrSaysWhy) {
  struct Case {
    const char* name;
    // Takes the fixture as an argument because the cases are listed before their folders exist:
    // the paths are known only once SetUp has run for the case.
    std::function<std::string(SettingsFileWindowsTest&)> make;  // the path to read
    int error;
  };
  std::vector<Case> cases;
  for (const settings_file_cases::Case& c : settings_file_cases::kNothingToRead) {
    // The shared cases expect error 0: having nothing to read is no failure, only an empty text.
    cases.push_back(
        {c.name, [c](SettingsFileWindowsTest& t) { return c.make(t.Place()).u8string(); }, 0});
  }
  cases.insert(
      cases.end(),
      {
          // A device: it would never end.
          {"TheNullDevice", [](SettingsFileWindowsTest&) { return std::string("\\\\.\\NUL"); }, 0},
          {"AFileAnotherProgramHoldsToItself",
           [](SettingsFileWindowsTest& t) {
             // Written first, then held: with nothing shared, the file could not be opened for
             // writing afterwards.
             WriteFile(t.path, "A=1\n");
             t.Hold(t.path, 0);
             return t.path.u8string();
           },
           ERROR_SHARING_VIOLATION},
      });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so the first round only swaps one empty folder for
    // another; later rounds clear away the case before.
    TearDown();
    SetUp();
    const Text text = Read(c.make(*this));
    EXPECT_EQ(text.kept, "");
    EXPECT_EQ(text.error, c.error) << Words(text.error);
  }
}

TEST_F(SettingsFileWindowsTest, AFileAnotherProgramHasOpenIsRead) {
  WriteFile(path, "Old=1\n");
  // As an editor may: open, letting others read, write and move it.
  Hold(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  // Sharing is checked both ways: the holder has the file open for writing, so Read gets in only
  // if its own open shares writing too.
  EXPECT_EQ(Read(path.u8string()).kept, "Old=1\n");
}

TEST_F(SettingsFileWindowsTest, APathBeyondAsciiIsReadAndReplaced) {
  // "Gitarrë ギター", in UTF-8 as the store passes paths.
  const std::string name = "Gitarr\xC3\xAB \xE3\x82\xAE\xE3\x82\xBF\xE3\x83\xBC";
  // u8path reads the bytes as UTF-8. A path made straight from a narrow string would take them in
  // the system's code page and name another folder.
  const fs::path there = fs::u8path(folder.u8string() + "\\" + name);
  fs::create_directories(there);
  const std::string file = (there / "Fretlane.conf").u8string();
  ASSERT_FALSE(Replace(file, "A=1\n").Failed());
  // Looked at through a filesystem path before Read is tried: if Replace and Read both mistook the
  // name in the same way, they would still agree with each other, but not with this.
  EXPECT_EQ(FileText(fs::u8path(file)), "A=1\n");
  EXPECT_EQ(Read(file).kept, "A=1\n");
}

// ---- Replacing it ------------------------------------------------------------------

TEST_F(SettingsFileWindowsTest, AReplaceMakesOrReplacesTheFileKeepsItsMarksAndLeavesNothingElse) {
  struct Case {
    const char* name;
    std::function<void(SettingsFileWindowsTest&)> make;
    DWORD attributes;  // of the old file, kept
  };
  std::vector<Case> cases;
  for (const settings_file_cases::Case& c : settings_file_cases::kReplaced) {
    cases.push_back({c.name, [c](SettingsFileWindowsTest& t) { c.make(t.Place()); }, 0});
  }
  auto marked = [](DWORD attributes) {
    // StartWithAnOldFile makes a new root of its own, so for these cases the folder made in the
    // loop below is replaced once more before `path` is used.
    return [attributes](SettingsFileWindowsTest& t) { t.StartWithAnOldFile(attributes); };
  };
  cases.insert(cases.end(),
               {// As on Linux, where the folder decides: replaced, and still read-only.
                {"ReadOnly", marked(FILE_ATTRIBUTE_READONLY), FILE_ATTRIBUTE_READONLY},
                {"Hidden", marked(FILE_ATTRIBUTE_HIDDEN), FILE_ATTRIBUTE_HIDDEN},
                {"ReadOnlyAndHidden", marked(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(c.make(*this));
    const Failure failure = Replace(path.u8string(), "New=2\n");
    EXPECT_FALSE(failure.Failed()) << Words(failure.error) << failure.notAFile;
    EXPECT_EQ(FileText(path), "New=2\n");
    const DWORD marks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    // Only the two marks are compared, as the system may set others, such as the archive bit. A
    // read-only file that reads 0x21 gives 0x21 & 0x3 = 0x1, which is FILE_ATTRIBUTE_READONLY.
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & marks, c.attributes & marks);
    // A single name left means the file that the new bytes were first written to is gone from the
    // folder.
    EXPECT_EQ(Entries(), std::vector<std::string>{"Fretlane.conf"});
  }
}

TEST_F(SettingsFileWindowsTest, WhereNoFileCanBeMadeTheReplaceSaysWhyAndLeavesEverythingAsItWas) {
  struct Case {
    const char* name;
    std::function<void(SettingsFileWindowsTest&)> spoil;
    // Empty when no system error is expected; the check below then wants error 0 and the path
    // followed by `notAFile`.
    std::vector<int> errors;  // the errors Windows may tell
    const char* notAFile;     // or how the failure names what is there
  };
  // What Windows tells of the cases every system has.
  const std::map<std::string, std::pair<std::vector<int>, const char*>> told = {
      {"AFolderInItsPlace", {{}, " is a folder, not a file"}},
      {"NoFolder", {{ERROR_PATH_NOT_FOUND}, ""}},
      {"AFileWhereTheFolderShouldBe", {{ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY}, ""}}};
  std::vector<Case> cases;
  for (const settings_file_cases::Case& c : settings_file_cases::kNoFileCanBeMade) {
    // at() throws for a name that is not in the table, so a case added to the shared list cannot
    // run here until what Windows tells of it is written down.
    const auto& [errors, notAFile] = told.at(c.name);
    cases.push_back(
        {c.name, [c](SettingsFileWindowsTest& t) { c.make(t.Place()); }, errors, notAFile});
  }
  cases.insert(cases.end(), {
                                // Another program has the file open: Windows moves nothing over an
                                // open file, whatever it lets others do with it.
                                {"AFileAnotherProgramHolds",
                                 [](SettingsFileWindowsTest& t) {
                                   WriteFile(t.path, "Old=1\n");
                                   t.Hold(t.path, FILE_SHARE_READ | FILE_SHARE_WRITE);
                                 },
                                 {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION},
                                 ""},
                                {"AFileAnotherProgramHasOpen",
                                 [](SettingsFileWindowsTest& t) {
                                   WriteFile(t.path, "Old=1\n");
                                   t.Hold(t.path,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
                                 },
                                 {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION},
                                 ""},
                            });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.spoil(*this);
    // A case may leave no folder, or a file in its place, and then there is nothing to list. The
    // state is taken after the spoiling and before the replace, so the checks below compare
    // against what the case set up.
    const bool isFolder = fs::is_directory(folder);
    const std::vector<std::string> before = isFolder ? Entries() : std::vector<std::string>{};
    const bool file = fs::is_regular_file(path);
    const std::string old = file ? FileText(path) : "";
    const Failure failure = Replace(path.u8string(), "New=2\n");
    EXPECT_TRUE(failure.Failed());
    if (c.errors.empty()) {
      EXPECT_EQ(failure.error, 0) << Words(failure.error);
      EXPECT_EQ(failure.notAFile, path.u8string() + c.notAFile);
    } else {
      // Any one of the listed codes will do; the failure must then carry a code alone and name
      // nothing in `notAFile`.
      EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), failure.error), c.errors.end())
          << Words(failure.error);
      EXPECT_EQ(failure.notAFile, "");
    }
    if (isFolder) {
      EXPECT_EQ(Entries(), before) << "nothing left";
    }
    EXPECT_EQ(fs::is_regular_file(path), file);
    if (file) {
      EXPECT_EQ(FileText(path), old);
    }
  }
}

// ---- A replace, step by step ---------------------------------------------------

// The system's calls, each noted as it is made ("create new", "write new",
// "move new file"...), naming what it is made on; `fail` makes the call
// noted so fail with its error instead of being made.
class Steps {
 public:
  // Each call is wrapped around the system's own, copied into the lambdas. They also hold `this`,
  // so the object must stay where it is, uncopied and unmoved, for as long as its calls are in
  // use.
  explicit Steps(const fs::path& file) : m_file(file.wstring()) {
    const WindowsCalls& system = SystemCalls();
    m_calls.createFile = [this, system](const wchar_t* path, DWORD access, DWORD share,
                                        DWORD creation, DWORD attributes) {
      // Remembered before the outcome is known, so that later steps on this path are noted as
      // "new" whatever name the replace chose for it.
      m_new = path;
      if (Failing("create new")) return INVALID_HANDLE_VALUE;
      m_handle = system.createFile(path, access, share, creation, attributes);
      return m_handle;
    };
    m_calls.writeFile = [this, system](HANDLE file, const void* bytes, DWORD size,
                                       DWORD* written) -> BOOL {
      // Failing notes the step first; when it is the one chosen, the system is not called and
      // nothing is written.
      return Failing("write " + Name(file)) ? FALSE : system.writeFile(file, bytes, size, written);
    };
    m_calls.flushFileBuffers = [this, system](HANDLE file) -> BOOL {
      return Failing("flush " + Name(file)) ? FALSE : system.flushFileBuffers(file);
    };
    m_calls.closeHandle = [this, system](HANDLE file) -> BOOL {
      const std::string name = Name(file);
      // The handle goes either way, as the system's CloseHandle does.
      const BOOL closed = system.closeHandle(file);
      // Asked only after the real close, so that the error it sets is the last one set. A handle
      // left open here could keep the new file from being deleted.
      return Failing("close " + name) ? FALSE : closed;
    };
    m_calls.setFileAttributes = [this, system](const wchar_t* path, DWORD attributes) -> BOOL {
      const std::string what = std::string("mark ") + Path(path) +
                               (attributes & FILE_ATTRIBUTE_READONLY ? " read-only" : " writable");
      return Failing(what) ? FALSE : system.setFileAttributes(path, attributes);
    };
    m_calls.moveFileEx = [this, system](const wchar_t* from, const wchar_t* to,
                                        DWORD flags) -> BOOL {
      const std::string what = "move " + Path(from) + " " + Path(to);
      // Without REPLACE_EXISTING the move fails when the old file is there; WRITE_THROUGH makes it
      // return only once the move is on disk. EXPECT rather than ASSERT, because ASSERT cannot be
      // used in a function that returns a value.
      EXPECT_EQ(flags, DWORD(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
      return Failing(what) ? FALSE : system.moveFileEx(from, to, flags);
    };
    m_calls.deleteFile = [this, system](const wchar_t* path) -> BOOL {
      // Deletes are noted too, so a step list without "delete new" also shows that a replace that
      // succeeds deletes nothing.
      return Failing("delete " + Path(path)) ? FALSE : system.deleteFile(path);
    };
  }

  const WindowsCalls& Calls() const { return m_calls; }
  const std::vector<std::string>& Made() const { return m_made; }
  // `step` must be the noted text to the letter, as "move new file"; anything else matches no call
  // and nothing fails.
  void Fail(const std::string& step, DWORD error) {
    m_fail = step;
    m_error = error;
  }

 private:
  std::string Name(HANDLE file) const { return file == m_handle ? "new" : "other"; }
  std::string Path(const wchar_t* path) const {
    // Compares the text, not the pointers. "file" comes out only if the replace turns its UTF-8
    // path into the same wide text as the test's path; otherwise the whole path shows up in the
    // step.
    return path == m_new ? "new" : path == m_file ? "file" : Utf8(path);
  }
  bool Failing(const std::string& step) {
    // Noted before the choice to fail, so a step that fails is in Made() as well.
    m_made.push_back(step);
    if (step != m_fail) return false;
    // The code under test learns the reason as it would from Windows, through GetLastError.
    SetLastError(m_error);
    return true;
  }

  std::wstring m_file;
  std::wstring m_new;
  HANDLE m_handle = INVALID_HANDLE_VALUE;
  std::vector<std::string> m_made;
  // Empty until Fail is called, which matches no step, since the noted ones all have words in
  // them.
  std::string m_fail;
  DWORD m_error = 0;
  WindowsCalls m_calls;
};

TEST_F(SettingsFileWindowsTest, TheNewFileIsOnDiskBeforeItIsMovedInPlace) {
  struct Case {
    const char* name;
    DWORD attributes;  // of the old file; 0 for none there
    std::vector<std::string> steps;
  };
  // The flush needs the handle, so it precedes the close. The move is last: until then the
  // settings file's name still leads to the old bytes, so a stop part way does not leave a
  // half-written file under it.
  const std::vector<std::string> plain = {"create new", "write new", "flush new", "close new",
                                          "move new file"};
  const Case cases[] = {
      {"New", 0, plain},
      {"Old", FILE_ATTRIBUTE_NORMAL, plain},
      {"ReadOnly",
       FILE_ATTRIBUTE_READONLY,
       {"create new", "write new", "flush new", "close new", "mark file writable", "move new file",
        "mark file read-only"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartWithAnOldFile(c.attributes));
    // Made after the new start, since it copies `path`, which has just changed. With a read-only
    // old file the mark must come off before the move, as Windows will not move over such a file;
    // the last mark then lands on the new file, which has the name by then.
    Steps steps(path);
    ASSERT_FALSE(Replace(path.u8string(), "New=2\n", steps.Calls()).Failed());
    EXPECT_EQ(steps.Made(), c.steps);
    EXPECT_EQ(FileText(path), "New=2\n");
  }
}

TEST_F(SettingsFileWindowsTest, AStepThatFailsIsToldAndLeavesTheOldFileAndNothingElse) {
  struct Case {
    const char* step;
    DWORD error;
    bool replaced;  // the file holds the new bytes
  };
  const Case cases[] = {
      {"create new", ERROR_ACCESS_DENIED, false},
      {"write new", ERROR_DISK_FULL, false},
      {"flush new", ERROR_WRITE_FAULT, false},
      {"close new", ERROR_WRITE_FAULT, false},
      {"mark file writable", ERROR_ACCESS_DENIED, false},
      {"move new file", ERROR_SHARING_VIOLATION, false},
      // The bytes are in place; the mark is told, and put on at the next
      // save.
      {"mark file read-only", ERROR_ACCESS_DENIED, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " failing with " + Words(int(c.error)));
    TearDown();
    SetUp();
    WriteFile(path, "Old=1\n");
    // Read-only from the start, so that the replace gets to both marking steps; on a plain file
    // they would not be made and could not fail.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    Steps steps(path);
    steps.Fail(c.step, c.error);
    const Failure failure = Replace(path.u8string(), "New=2\n", steps.Calls());
    EXPECT_EQ(failure.error, int(c.error)) << Words(failure.error);
    EXPECT_EQ(FileText(path), c.replaced ? "New=2\n" : "Old=1\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"Fretlane.conf"}) << "nothing left";
    if (!c.replaced) {
      // When the move fails, the mark has already been taken off, so this holds only if the
      // replace puts it back. The case whose last mark fails is left out, as there the mark is the
      // very thing missing.
      EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY)
          << "the old file as it was";
    }
    const std::vector<std::string>& made = steps.Made();
    // The move itself counts even when it fails, as it is noted first: 1 for "move new file" and
    // "mark file read-only", 0 for the five steps that come before it.
    EXPECT_EQ(std::count(made.begin(), made.end(), "move new file"),
              c.replaced || std::string(c.step) == "move new file" ? 1 : 0)
        << "no move after a step before it failed";
  }
}

}  // namespace
