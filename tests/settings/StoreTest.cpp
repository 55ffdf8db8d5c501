// The settings store on its own: what it keeps, when it is on disk, what it
// does with a file that holds garbage or cannot be read or written, with a
// linked file, and with a program killed while it saves. The real store in a
// temporary home; no display, no MIDI.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Settings.h"
#include "SettingsFile.h"
#include "support/Files.h"
#include "support/TempHome.h"

namespace {

namespace fs = std::filesystem;

std::string Path() { return Settings::FilePath(); }
fs::path Folder() { return fs::path(Path()).parent_path(); }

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
    store.Write("InputPort", std::string("Guitar:out"));
    store.Write("GhostNoteFilter", 120L);
  }
  Settings again;
  std::string port;
  long length = 0;
  EXPECT_TRUE(again.Read("InputPort", &port));
  EXPECT_EQ(port, "Guitar:out");
  EXPECT_TRUE(again.Read("GhostNoteFilter", &length));
  EXPECT_EQ(length, 120);
}

// A name the program writes is read back as written, $ and % and all, by
// this store and by the next start's, even with variables of those names
// set; what the player writes by hand still has its variables expanded.
TEST_F(StoreTest, AValueWrittenIsReadBackAsWrittenWhateverItHolds) {
  setenv("FRETLANE_TEST_PORT", "expanded", 1);
  const std::string odd[] = {"Synth$FRETLANE_TEST_PORT:in", "Bus ${FRETLANE_TEST_PORT}",
                             "100% %FRETLANE_TEST_PORT%", "a\\$FRETLANE_TEST_PORT", "trailing\\"};
  {
    Settings store;
    for (std::size_t i = 0; i < std::size(odd); ++i)
      store.Write("Port" + std::to_string(i), odd[i]);
    std::string value;
    ASSERT_TRUE(store.Read("Port0", &value));
    EXPECT_EQ(value, odd[0]);
  }
  {
    std::ofstream(Path(), std::ios::app) << "ByHand=$FRETLANE_TEST_PORT\n";
    Settings again;
    for (std::size_t i = 0; i < std::size(odd); ++i) {
      std::string value;
      EXPECT_TRUE(again.Read("Port" + std::to_string(i), &value));
      EXPECT_EQ(value, odd[i]);
    }
    std::string byHand;
    EXPECT_TRUE(again.Read("ByHand", &byHand));
    EXPECT_EQ(byHand, "expanded");
    // A save keeps the player's variable a variable.
    again.Write("Other", std::string("1"));
  }
  EXPECT_NE(FileText(Path()).find("ByHand=$FRETLANE_TEST_PORT\n"), std::string::npos)
      << FileText(Path());
  unsetenv("FRETLANE_TEST_PORT");
}

TEST_F(StoreTest, EveryWriteIsOnDiskWhenItReturns) {
  Settings store;
  store.Write("Tuning3", std::string("c#2"));
  EXPECT_NE(FileText(Path()).find("Tuning3=c#2"), std::string::npos) << FileText(Path());
  store.Write("MinVelocityFilter", 7L);
  EXPECT_NE(FileText(Path()).find("MinVelocityFilter=7"), std::string::npos) << FileText(Path());
}

// A preset's six tunings, say: the file holds all of them or none, and one
// save writes them. Only the outermost batch saves and tells how it went.
TEST_F(StoreTest, WritesInABatchReachTheDiskTogetherAtItsEnd) {
  Settings store;
  ASSERT_TRUE(store.Write("Tuning5", std::string("e1")));
  const std::string before = FileText(Path());
  std::vector<bool> told;
  {
    const Settings::Batch together(store, [&](bool saved) { told.push_back(saved); });
    {
      const Settings::Batch inner(store, [&](bool) { ADD_FAILURE() << "an inner batch saved"; });
      EXPECT_TRUE(store.Write("Tuning5", std::string("d1")));
    }
    EXPECT_TRUE(store.Write("FirstChannel", 11L));
    EXPECT_EQ(FileText(Path()), before) << "saved before the batch ended";
    std::string tuning;
    EXPECT_TRUE(store.Read("Tuning5", &tuning));
    EXPECT_EQ(tuning, "d1") << "the store itself has the new value at once";
  }
  EXPECT_EQ(told, std::vector<bool>{true});
  Settings again;
  std::string tuning;
  long channel = 0;
  EXPECT_TRUE(again.Read("Tuning5", &tuning));
  EXPECT_EQ(tuning, "d1");
  EXPECT_TRUE(again.Read("FirstChannel", &channel));
  EXPECT_EQ(channel, 11);

  // Nothing new: no save, and told as saved.
  const settings_file::Stamp saved = settings_file::StampOf(Path());
  {
    const Settings::Batch together(store, [&](bool saved) { told.push_back(saved); });
    store.Write("FirstChannel", 11L);
  }
  EXPECT_EQ(told, (std::vector<bool>{true, true}));
  EXPECT_TRUE(settings_file::StampOf(Path()) == saved) << "a save with nothing new";

  // A batch whose save fails says so, and keeps its values for the next save.
  fs::remove(Path());
  fs::create_directories(Path());
  {
    const Settings::Batch together(store, [&](bool saved) { told.push_back(saved); });
    store.Write("Tuning0", std::string("d2"));
  }
  EXPECT_EQ(told, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(store.Error(), "Is a directory");
  fs::remove(Path());
  EXPECT_TRUE(store.Write("Tuning1", std::string("a1")));
  EXPECT_NE(FileText(Path()).find("Tuning0=d2"), std::string::npos) << FileText(Path());
}

TEST_F(StoreTest, AbsentKeysLeaveTheValueAlone) {
  Settings store;
  std::string text = "kept";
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
  WriteFile(Path(), garbage);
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
    std::string text = "kept";
    EXPECT_FALSE(store.Read("InputPort", &text));
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(store.Write("InputPort", std::string("Guitar:out")));
    EXPECT_EQ(store.Error(), "Is a directory");
    // Failing again with the same value is still a failure, not a value
    // that is already saved.
    EXPECT_FALSE(store.Write("InputPort", std::string("Guitar:out")));
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"Fretlane.conf"}) << "nothing left";

    // Once the place is free, the same value is saved, with all before it.
    fs::remove(Path());
    EXPECT_TRUE(store.Write("InputPort", std::string("Guitar:out")));
    EXPECT_EQ(store.Error(), "");
  }
  EXPECT_TRUE(fs::is_regular_file(Path()));
  std::string port;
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

// The two ways a file is saved: the store's save of a setting, and the
// settings file's own replace.
struct SaveWay {
  const char* name;
  // Saves GhostNoteFilter=99; false when it failed.
  std::function<bool()> save;
};
const SaveWay kSaveWays[] = {
    {"the store", [] { return Settings().Write("GhostNoteFilter", 99L); }},
    {"the file's replace",
     [] { return !settings_file::Replace(Path(), "GhostNoteFilter=99\n").Failed(); }},
};

// A saved file keeps its permissions; a new one is made as the user's other
// new files are.
TEST_F(StoreTest, ASaveKeepsThePermissionsOrMakesThemAsTheUserDoes) {
  constexpr fs::perms kNone = fs::perms::unknown;  // no file before
  const struct {
    const char* name;
    fs::perms before;
    mode_t mask;
    fs::perms after;
  } cases[] = {
      {"kept", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, 022,
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
      {"new, umask 022", kNone, 022,
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
           fs::perms::others_read},
      {"new, umask 027", kNone, 027,
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
  };
  for (const SaveWay& way : kSaveWays) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ", " + c.name);
      SetUp();
      fs::create_directories(Folder());
      if (c.before != kNone) {
        WriteFile(Path(), "MinVelocityFilter=3\n");
        fs::permissions(Path(), c.before);
      }
      const mode_t mask = umask(c.mask);
      EXPECT_TRUE(way.save());
      umask(mask);
      EXPECT_EQ(fs::status(Path()).permissions(), c.after);
    }
  }
}

TEST_F(StoreTest, ARelativeConfigHomeIsIgnoredWhateverTheWorkingFolder) {
  const fs::path home = std::getenv("HOME");
  const fs::path before = fs::current_path();
  for (const char* working : {"a", "b"}) {
    SCOPED_TRACE(working);
    fs::create_directories(home / working);
    fs::current_path(home / working);
    setenv("XDG_CONFIG_HOME", "config", 1);
    EXPECT_EQ(Path(), (home / ".config" / "Fretlane.conf").string());
    EXPECT_TRUE(Settings().Write("InputPort", std::string(working)));
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Entries(home / working), std::vector<std::string>{}) << "nothing made here";
  }
  fs::current_path(before);
  std::string port;
  EXPECT_TRUE(Settings().Read("InputPort", &port));
  EXPECT_EQ(port, "b") << "one file for both";
  for (const char* working : {"a", "b"}) fs::remove_all(home / working);
}

// ---- Edits made to the file while the store is in use --------------------------------

const char kEditsKept[] =
    "Settings file edited outside Fretlane: its edits kept for the next start";

// `text` with `from` replaced by `to`, once.
std::string Edited(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// As editors that save a new file and rename it over the old one do.
void SaveAsAnEditorDoes(const std::string& path, const std::string& text) {
  WriteFile(path + "~new", text);
  fs::rename(path + "~new", path);
}

TEST_F(StoreTest, EditsMadeOnDiskSurviveTheNextSaveAndAreTold) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> edit;
    // What the store writes next.
    const char* key;
    const char* value;
    // Keys and their values after that write (null: absent).
    std::vector<std::pair<const char*, const char*>> expected;
    bool told;
  };
  const Case cases[] = {
      {"a value changed in place",
       [](const std::string& path) {
         WriteFile(path, Edited(FileText(path), "GhostNoteFilter=120", "GhostNoteFilter=80"));
       },
       "MinVelocityFilter",
       "7",
       {{"GhostNoteFilter", "80"}, {"MinVelocityFilter", "7"}, {"Tuning0", "e3"}},
       true},
      {"a key added by an editor that replaces the file",
       [](const std::string& path) {
         SaveAsAnEditorDoes(path, FileText(path) + "OutputPort=Synth:in\n");
       },
       "MinVelocityFilter",
       "7",
       {{"OutputPort", "Synth:in"}, {"GhostNoteFilter", "120"}},
       true},
      {"a key removed",
       [](const std::string& path) { WriteFile(path, Edited(FileText(path), "Tuning0=e3\n", "")); },
       "MinVelocityFilter",
       "7",
       {{"Tuning0", nullptr}, {"GhostNoteFilter", "120"}},
       true},
      {"a comment and a group added",
       [](const std::string& path) {
         WriteFile(path, "# mine\n" + FileText(path) + "[Extra]\nKey=v\n");
       },
       "MinVelocityFilter",
       "7",
       {{"Extra/Key", "v"}, {"InputPort", "Guitar:out"}},
       true},
      {"a key added to a file grown long, which the save writes as the settings in use",
       [](const std::string& path) {
         std::string text = FileText(path) + "Added=x\n";
         for (std::size_t i = 0; i < settings_file::kLinesAtMost * 3 / 4; ++i) text += "# pad\n";
         WriteFile(path, text);
       },
       "MinVelocityFilter",
       "7",
       {{"Added", "x"}, {"GhostNoteFilter", "120"}},
       true},
      {"the key the store writes next edited: the store's value wins",
       [](const std::string& path) {
         WriteFile(path, Edited(FileText(path), "GhostNoteFilter=120", "GhostNoteFilter=5"));
       },
       "GhostNoteFilter",
       "150",
       {{"GhostNoteFilter", "150"}, {"Tuning0", "e3"}},
       false},
      {"the key edited, then the value the store holds written again: it wins",
       [](const std::string& path) {
         WriteFile(path, Edited(FileText(path), "GhostNoteFilter=120", "GhostNoteFilter=5"));
       },
       "GhostNoteFilter",
       "120",
       {{"GhostNoteFilter", "120"}, {"Tuning0", "e3"}},
       false},
      {"written again as it was, with another time",
       [](const std::string& path) { SaveAsAnEditorDoes(path, FileText(path)); },
       "MinVelocityFilter",
       "7",
       {{"GhostNoteFilter", "120"}, {"MinVelocityFilter", "7"}},
       false},
      {"removed: the settings in use are put back",
       [](const std::string& path) { fs::remove(path); },
       "MinVelocityFilter",
       "7",
       {{"GhostNoteFilter", "120"}, {"InputPort", "Guitar:out"}, {"Tuning0", "e3"}},
       false},
      // What a file cut short or half written lacks is no edit: the save
      // puts it back with the value in use.
      {"truncated to nothing: the settings in use are put back",
       [](const std::string& path) { fs::resize_file(path, 0); },
       "MinVelocityFilter",
       "7",
       {{"GhostNoteFilter", "120"},
        {"InputPort", "Guitar:out"},
        {"Tuning0", "e3"},
        {"MinVelocityFilter", "7"}},
       false},
      {"cut short in the middle of a line",
       [](const std::string& path) {
         const std::string text = FileText(path);
         fs::resize_file(path, text.find("GhostNoteFilter=") + 17);
       },
       "MinVelocityFilter",
       "7",
       {{"GhostNoteFilter", "120"}, {"InputPort", "Guitar:out"}, {"Tuning0", "e3"}},
       false},
      {"cut short at the end of a line, most settings gone",
       [](const std::string& path) { fs::resize_file(path, FileText(path).find('\n') + 1); },
       "MinVelocityFilter",
       "7",
       {{"GhostNoteFilter", "120"}, {"InputPort", "Guitar:out"}, {"Tuning0", "e3"}},
       false},
      {"an unfinished last line is no edit, the whole lines before it are",
       [](const std::string& path) {
         WriteFile(path, Edited(Edited(FileText(path), "Tuning0=e3\n", "Tuning0=d3"),
                                "GhostNoteFilter=120", "GhostNoteFilter=80"));
       },
       "MinVelocityFilter",
       "7",
       {{"GhostNoteFilter", "80"}, {"InputPort", "Guitar:out"}, {"Tuning0", "e3"}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Settings store;
    ASSERT_TRUE(store.Write("InputPort", std::string("Guitar:out")));
    ASSERT_TRUE(store.Write("GhostNoteFilter", 120L));
    ASSERT_TRUE(store.Write("Tuning0", std::string("e3")));
    c.edit(Path());
    EXPECT_TRUE(store.Write(c.key, std::string(c.value))) << store.Error();
    EXPECT_EQ(store.EditNote(), c.told ? kEditsKept : "");
    Settings again;
    for (const auto& [key, value] : c.expected) {
      std::string stored = "<absent>";
      again.Read(key, &stored);
      EXPECT_EQ(stored, value ? value : "<absent>") << key;
    }
    if (std::string(c.name) == "a comment and a group added") {
      EXPECT_EQ(FileText(Path()).rfind("# mine\n", 0), 0u) << FileText(Path());
    }
    // Told for as long as the store is in use, and the edits stay kept.
    EXPECT_TRUE(store.Write("Tuning1", std::string("a2")));
    EXPECT_EQ(store.EditNote(), c.told ? kEditsKept : "");
    for (const auto& [key, value] : c.expected) {
      std::string stored = "<absent>";
      Settings().Read(key, &stored);
      EXPECT_EQ(stored, value ? value : "<absent>") << key << ", a save later";
    }
  }
}

// Saves that fail gather the program's changes; the one that works keeps
// them and the edits made meanwhile.
TEST_F(StoreTest, EditsMadeWhileSavesFailSurviveTheSaveThatWorks) {
  fs::create_directories(Path());  // a folder where the file should be
  Settings store;
  EXPECT_FALSE(store.Write("GhostNoteFilter", 130L));
  EXPECT_FALSE(store.Write("Tuning0", std::string("d3")));
  fs::remove(Path());
  WriteFile(Path(), "GhostNoteFilter=20\nMinVelocityFilter=30\n");
  EXPECT_TRUE(store.Write("Tuning1", std::string("a2"))) << store.Error();
  EXPECT_EQ(store.EditNote(), kEditsKept);
  Settings again;
  long number = -1;
  std::string text;
  EXPECT_TRUE(again.Read("GhostNoteFilter", &number));
  EXPECT_EQ(number, 130) << "the program changed it";
  EXPECT_TRUE(again.Read("MinVelocityFilter", &number));
  EXPECT_EQ(number, 30) << "the edit";
  EXPECT_TRUE(again.Read("Tuning0", &text));
  EXPECT_EQ(text, "d3");
  EXPECT_TRUE(again.Read("Tuning1", &text));
  EXPECT_EQ(text, "a2");
}

// ---- An editor saving while the store saves --------------------------------------

// The settings the program keeps, as it might hold them.
const std::pair<const char*, const char*> kInUse[] = {
    {"InputPort", "Guitar:out"}, {"OutputPort", "Receiver:in"},
    {"Tuning0", "e2"},           {"Tuning1", "a2"},
    {"Tuning2", "d3"},           {"Tuning3", "g3"},
    {"Tuning4", "b3"},           {"Tuning5", "e4"},
    {"FirstChannel", "3"},       {"GhostNoteFilter", "120"},
    {"MinVelocity0", "-1"},      {"MidiSystem", "jack"},
};

// How an editor puts its text in the file: in place (the file emptied,
// then written, a few bytes at a time, as a slow editor or a shell's
// `echo … >` does), or as a new file renamed over it.
enum class EditorSaves { InPlace, ByRename };

void SaveAs(EditorSaves how, const std::string& path, const std::string& text) {
  const std::string target = how == EditorSaves::InPlace ? path : path + "~new";
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  for (std::size_t at = 0; at < text.size(); at += 7) {
    ASSERT_GT(write(fd, text.data() + at, std::min<std::size_t>(7, text.size() - at)), 0);
  }
  close(fd);
  if (how == EditorSaves::ByRename) {
    ASSERT_EQ(rename(target.c_str(), path.c_str()), 0);
  }
}

// The keys a file holds, whole lines only.
std::set<std::string> KeysOf(const std::string& text) {
  std::set<std::string> keys;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (line.find('=') != std::string::npos) keys.insert(line.substr(0, line.find('=')));
  return keys;
}

// Round after round, the store saves one change while another thread, as an
// editor, saves the file with every setting in use and one of its own: the
// two race. Whatever the store read meanwhile, no save of its leaves a
// setting in use off the disk.
TEST_F(StoreTest, AnEditorSavingWhileTheStoreSavesLosesNoSettingInUse) {
  const int kRounds = 150;
  for (const EditorSaves how : {EditorSaves::InPlace, EditorSaves::ByRename}) {
    const char* const name = how == EditorSaves::InPlace ? "in place" : "by rename";
    SCOPED_TRACE(name);
    SetUp();
    Settings store;
    {
      const Settings::Batch together(store, nullptr);
      for (const auto& [key, value] : kInUse) store.Write(key, std::string(value));
      store.Write("MinVelocityFilter", 0L);
    }
    ASSERT_EQ(store.Error(), "");
    // Asked here: the toolkit that knows it is the main thread's alone.
    const std::string path = Path();
    std::mutex lock;
    std::condition_variable woken;
    int started = 0;   // the round both sides are in
    int finished = 0;  // the last round the editor finished
    std::thread editor([&] {
      for (int round = 1; round <= kRounds; ++round) {
        {
          std::unique_lock<std::mutex> held(lock);
          woken.wait(held, [&] { return started >= round; });
        }
        std::string text;
        for (const auto& [key, value] : kInUse) text += std::string(key) + "=" + value + "\n";
        text += "MinVelocityFilter=" + std::to_string(round - 1) + "\n";
        text += "EditorKey=" + std::to_string(round) + "\n";
        SaveAs(how, path, text);
        {
          const std::lock_guard<std::mutex> held(lock);
          finished = round;
        }
        woken.notify_all();
      }
    });
    int editorsKept = 0;  // rounds whose editor's key reached the disk
    std::mt19937 random(5);
    for (int round = 1; round <= kRounds; ++round) {
      {
        const std::lock_guard<std::mutex> held(lock);
        started = round;
      }
      woken.notify_all();
      // The save starts somewhere in the editor's: at once, or a little later.
      const auto from = std::chrono::steady_clock::now();
      const auto offset = std::chrono::microseconds(random() % 200);
      while (std::chrono::steady_clock::now() - from < offset) {
      }
      const bool saved = store.Write("MinVelocityFilter", long(round));
      {
        std::unique_lock<std::mutex> held(lock);
        woken.wait(held, [&] { return finished >= round; });
      }
      ASSERT_TRUE(saved) << store.Error();
      const std::string text = FileText(path);
      const std::set<std::string> keys = KeysOf(text);
      bool whole = keys.count("MinVelocityFilter") > 0;
      for (const auto& [key, value] : kInUse) whole = whole && keys.count(key) > 0;
      if (!whole) {
        ADD_FAILURE() << "round " << round << " left:\n" << text;
        break;
      }
      if (text.find("EditorKey=" + std::to_string(round) + "\n") != std::string::npos)
        ++editorsKept;
    }
    {
      // The editor's rounds left, if any, go by at once.
      const std::lock_guard<std::mutex> held(lock);
      started = kRounds;
    }
    woken.notify_all();
    editor.join();
    std::printf("editor saving %s: %d rounds, the editor's own edit of the round kept in %d\n",
                name, kRounds, editorsKept);
  }
}

// ---- A settings file kept elsewhere and linked in ------------------------------

// A link is followed to the file, which is read and saved there; the link
// stays a link, and so does a second one on the way.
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
      {"absolute, to a file not made yet", target.string(), "", false},
  };
  for (const SaveWay& way : kSaveWays) {
    const bool store = &way == &kSaveWays[0];
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ", " + c.name);
      SetUp();
      fs::create_directories(Folder());
      fs::create_directories(Dotfiles());
      const std::string old = "GhostNoteFilter=10\nTuning0=d3\n";
      if (c.targetExists) WriteFile(target, old);
      if (!c.hop.empty()) fs::create_symlink(c.hop, Dotfiles() / "current.conf");
      fs::create_symlink(c.link, Path());

      if (store) {
        long length = -1;
        EXPECT_EQ(Settings().Read("GhostNoteFilter", &length), c.targetExists);
      } else {
        EXPECT_EQ(settings_file::Read(Path()).kept, c.targetExists ? old : "");
      }
      EXPECT_TRUE(way.save());
      ASSERT_TRUE(fs::is_symlink(Path()));
      EXPECT_EQ(fs::read_symlink(Path()).string(), c.link);
      if (!c.hop.empty()) {
        EXPECT_TRUE(fs::is_symlink(Dotfiles() / "current.conf"));
      }
      const std::string text = FileText(target);
      EXPECT_NE(text.find("GhostNoteFilter=99"), std::string::npos) << text;
      if (store && c.targetExists) {
        EXPECT_NE(text.find("Tuning0=d3"), std::string::npos) << text;
      }
      EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"Fretlane.conf"});
      const std::vector<std::string> dotfiles =
          c.hop.empty() ? std::vector<std::string>{"Fretlane.conf"}
                        : std::vector<std::string>{"Fretlane.conf", "current.conf"};
      EXPECT_EQ(Entries(Dotfiles()), dotfiles);
    }
  }
}

// ---- Something that is not a file where the file should be -----------------------

// What stands in the file's place, made at `path`; false when this machine
// does not allow it.
struct Node {
  const char* name;
  const char* told;  // how a failed save names it
  std::function<bool(const fs::path&)> make;
  mode_t type;
};

const Node kNodes[] = {
    {"NamedPipe", "is a named pipe, not a file",
     [](const fs::path& path) { return mkfifo(path.c_str(), 0600) == 0; }, S_IFIFO},
    {"Device", "is a device, not a file",
     [](const fs::path& path) {
       // The null device's numbers, under a name of the test's own.
       return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
     },
     S_IFCHR},
    {"Socket", "is a socket, not a file",
     [](const fs::path& path) {
       const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
       const bool made = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
       close(fd);
       return made;
     },
     S_IFSOCK},
};

TEST_F(StoreTest, ANodeThatIsNotAFileIsNeitherReadNorReplaced) {
  const fs::path target = Dotfiles() / "node";
  for (const Node& node : kNodes) {
    for (const bool linked : {false, true}) {
      SCOPED_TRACE(std::string(node.name) + (linked ? " behind a link" : " in place"));
      SetUp();
      fs::create_directories(Folder());
      fs::create_directories(Dotfiles());
      const fs::path at = linked ? target : fs::path(Path());
      if (!node.make(at)) {
        std::printf("%s: not allowed here, left out\n", node.name);
        continue;
      }
      if (linked) fs::create_symlink(target, Path());
      // A pipe opened for reading would wait for a writer forever: the
      // test ends itself rather than wait for the runner's limit.
      alarm(20);
      {
        Settings store;
        std::string port = "kept";
        EXPECT_FALSE(store.Read("InputPort", &port));
        EXPECT_EQ(store.ReadNote(), "");
        EXPECT_FALSE(store.Write("InputPort", std::string("Guitar:out")));
        EXPECT_EQ(store.Error(), at.string() + " " + node.told);
        EXPECT_FALSE(store.Write("GhostNoteFilter", 90L)) << "still not saved";
      }
      alarm(0);
      struct stat after;
      ASSERT_EQ(lstat(at.c_str(), &after), 0) << "the node is gone";
      EXPECT_EQ(after.st_mode & S_IFMT, node.type) << "the node was replaced";
      if (linked) {
        EXPECT_TRUE(fs::is_symlink(Path()));
        EXPECT_EQ(Entries(Dotfiles()), std::vector<std::string>{"node"}) << "nothing left beside";
      }
      EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"Fretlane.conf"}) << "nothing left";
    }
  }
}

// ---- Files that hold more than settings ---------------------------------------------

std::string Repeated(const std::string& line, std::size_t times) {
  std::string text;
  text.reserve(line.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += line;
  return text;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// `text` with one more setting that makes it `size` bytes long.
std::string Padded(const std::string& text, std::size_t size) {
  return text + "Last=" + std::string(size - text.size() - 6, 'v') + "\n";
}

// Reads what it can of each, says what it could not, and a save then keeps
// everything it read.
TEST_F(StoreTest, WhatCanBeReadOfAnOddFileIsReadAndTheRestIsTold) {
  struct Case {
    const char* name;
    std::string text;
    long length;    // GhostNoteFilter as read; -1 when it is not
    long velocity;  // MinVelocityFilter as read; -1 when it is not
    const char* note;
  };
  const std::string settings = "GhostNoteFilter=120\nMinVelocityFilter=64\n";
  const Case cases[] = {
      {"AsTheProgramWritesIt", settings, 120, 64, ""},
      {"LinesThatMakeNoSense", "GhostNoteFilter=120\n=\n==x\nnothing\nMinVelocityFilter=64\n", 120,
       64, "Settings file: some lines were ignored"},
      {"BinaryGarbageAfter", settings + RandomBytes(1 << 20, 7), 120, 64,
       "Settings file: some lines were ignored"},
      {"NulBytes", "GhostNoteFilter=120\n" + std::string(5, '\0') + "x=y\nMinVelocityFilter=64\n",
       120, 64, "Settings file: some lines were ignored"},
      {"NotUtf8", "GhostNoteFilter=120\nInputPort=\xff\xfe\nMinVelocityFilter=64\n", 120, 64,
       "Settings file: some lines were ignored"},
      {"TenMegabyteLine",
       "GhostNoteFilter=120\nInputPort=" + std::string(10 << 20, 'x') + "\nMinVelocityFilter=64\n",
       120, 64, "Settings file: some lines were ignored"},
      {"OneKeyTenThousandTimes",
       Repeated("GhostNoteFilter=120\n", 10000) + "MinVelocityFilter=64\n", 120, -1,
       "Settings file too large: only its beginning was read, and some lines were ignored"},
      {"Huge", settings + Repeated("Filler=" + std::string(100, 'f') + "\n", 200000), 120, 64,
       "Settings file too large: only its beginning was read, and some lines were ignored"},
      {"MarkOfTheEncoding", "\xEF\xBB\xBF" + settings, 120, 64, ""},
      // At the bounds and one past them.
      {"LineOfTheLongestLength",
       settings + "InputPort=" + std::string(settings_file::kLongestLine - 10, 'x') + "\n", 120, 64,
       ""},
      {"LineOneByteLonger",
       settings + "InputPort=" + std::string(settings_file::kLongestLine - 9, 'x') + "\n", 120, 64,
       "Settings file: some lines were ignored"},
      {"AsManyLinesAsAreRead", settings + SettingLines(settings_file::kLinesAtMost - 2, 16), 120,
       64, ""},
      {"OneLineMore", settings + SettingLines(settings_file::kLinesAtMost - 1, 16), 120, 64,
       "Settings file too large: only its beginning was read"},
      {"AsManyBytesAsAreRead",
       Padded(settings + SettingLines(511, 128), settings_file::kKeepAtMost), 120, 64, ""},
      {"OneByteMore", Padded(settings + SettingLines(511, 128), settings_file::kKeepAtMost) + "x",
       120, 64, "Settings file too large: only its beginning was read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    WriteFile(Path(), c.text);
    {
      Settings store;
      long length = -1;
      long velocity = -1;
      store.Read("GhostNoteFilter", &length);
      store.Read("MinVelocityFilter", &velocity);
      EXPECT_EQ(length, c.length);
      EXPECT_EQ(velocity, c.velocity);
      EXPECT_EQ(store.ReadNote(), c.note);
      EXPECT_TRUE(store.Write("Tuning0", std::string("d3"))) << store.Error();
    }
    Settings again;
    long length = -1;
    std::string tuning;
    again.Read("GhostNoteFilter", &length);
    EXPECT_EQ(length, c.length) << "the save kept what was read";
    EXPECT_TRUE(again.Read("Tuning0", &tuning));
    EXPECT_EQ(tuning, "d3");
    // A file too large is saved as the settings in use alone, all read next time.
    if (std::string(c.note).rfind("Settings file too large", 0) == 0) {
      EXPECT_EQ(again.ReadNote(), "");
      EXPECT_LT(FileText(Path()).size(), 100u) << FileText(Path());
    }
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
    ASSERT_EQ(FileText(Path()), Expected(after)) << "after kill " << kill;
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
  return RUN_ALL_TESTS();
}
