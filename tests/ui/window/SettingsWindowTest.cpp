// The settings as the window uses them: a store that cannot be saved is told
// in the status line, with nothing left behind, until a save works again;
// a settings file that holds far more than settings, or is not a file, is
// read as far as it can be and the status line tells the rest; stored
// filter values beyond a slider are taken as the slider shows them.
// The real window under a private X display, real ports on a private JACK
// server, the real store in a temporary home. The read-only folder and the
// full disk are mounts that only this program sees.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "AppWindow.h"
#include "MidiThread.h"
#include "Settings.h"
#include "support/Files.h"
#include "support/MidiPorts.h"
#include "support/Wait.h"
#include "support/WindowFixture.h"
#include "support/WindowHarness.h"

namespace {

namespace fs = std::filesystem;

// Whether this program has mounts of its own, which nobody else sees and
// which end with it.
bool g_ownMounts = false;

bool MakeMountsOwn() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

fs::path Home() { return std::getenv("HOME"); }
fs::path ConfigFolder() { return Home() / ".config"; }
fs::path ConfigHome() { return Home() / "config-home"; }
fs::path StoreFile() { return Settings::FilePath(); }

// Files anywhere in the home that a save made and did not finish.
std::vector<std::string> Unfinished() {
  std::vector<std::string> found;
  std::error_code ignored;
  for (fs::recursive_directory_iterator it(Home(), ignored), end; it != end;
       it.increment(ignored)) {
    if (it->path().filename().string().rfind("Fretlane.conf.", 0) == 0)
      found.push_back(it->path().string());
  }
  return found;
}

class SettingsWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    Tidy();
    WindowFixture::SetUp();
  }
  void TearDown() override {
    WindowFixture::TearDown();
    Tidy();
  }

  // Back to an empty store in the usual place.
  static void Tidy() {
    umount2(ConfigFolder().c_str(), MNT_DETACH);
    umount2(ConfigHome().c_str(), MNT_DETACH);
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    fs::remove_all(ConfigFolder(), ignored);
    fs::remove_all(ConfigHome(), ignored);
  }

  // Picks the receiver as the output, as the player does on a first start:
  // the status line then has nothing else to say first.
  void ChooseReceiver() { ASSERT_TRUE(ChooseListed(OutputList(), receiver.Name())); }

  TestGuitar guitar;
  TestReceiver receiver;
};

// ---- Saves that fail ------------------------------------------------------------

// A place where the store cannot save, and how it is mended.
struct Place {
  const char* name;
  const char* reason;  // as the system words it
  bool needsMounts;
  bool keepsOldFile;  // a file with "GhostNoteFilter=70" is there and stays
  std::function<void()> spoil;
  std::function<void()> mend;
};

void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

const char kOldFile[] = "GhostNoteFilter=70\n";

// Fills the file system `folder` is on.
void Fill(const fs::path& folder) {
  std::ofstream filler(folder / "filler", std::ios::binary);
  const std::string block(4096, 'x');
  for (int i = 0; i < 1024 && filler.write(block.data(), block.size()); ++i) {
    filler.flush();
  }
}

// The tests may run as root, who writes where permission bits forbid it: a
// read-only folder is the folder mounted again, read-only, over itself.
const Place kPlaces[] = {
    {"ReadOnlyFolder", "Read-only file system", true, true,
     [] {
       WriteFile(StoreFile(), kOldFile);
       const std::string folder = ConfigFolder().string();
       ASSERT_EQ(mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0) << errno;
       ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr),
                 0)
           << errno;
     },
     [] { ASSERT_EQ(umount2(ConfigFolder().c_str(), 0), 0) << errno; }},
    {"FileWhereTheFolderShouldBe", "Not a directory", false, false,
     [] { WriteFile(ConfigFolder(), ""); }, [] { fs::remove(ConfigFolder()); }},
    {"ConfigHomeIsAFile", "Not a directory", false, false,
     [] {
       WriteFile(ConfigHome(), "");
       setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
     },
     [] { fs::remove(ConfigHome()); }},
    {"SettingsFileIsAFolder", "Is a directory", false, false,
     [] { fs::create_directories(StoreFile()); }, [] { fs::remove_all(StoreFile()); }},
    {"FullDisk", "No space left on device", true, true,
     [] {
       fs::create_directories(ConfigHome());
       ASSERT_EQ(mount("tmpfs", ConfigHome().c_str(), "tmpfs", 0, "size=64k"), 0) << errno;
       setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
       WriteFile(StoreFile(), kOldFile);
       Fill(ConfigHome());
     },
     [] { fs::remove(ConfigHome() / "filler"); }},
};

class FailedSaveTest : public SettingsWindowTest, public ::testing::WithParamInterface<Place> {};

TEST_P(FailedSaveTest, StatusLineSaysWhyUntilASaveWorks) {
  const Place& place = GetParam();
  if (place.needsMounts && !g_ownMounts)
    GTEST_SKIP() << "this machine does not let the test have mounts of its own";
  ASSERT_NO_FATAL_FAILURE(place.spoil());
  const wxString message = wxString("Settings could not be saved: ") + place.reason;

  Open();  // a first start stores the tuning at once
  EXPECT_EQ(window->Status(AppWindow::SLOT_SETTINGS), message);
  ASSERT_NO_FATAL_FAILURE(ChooseReceiver());
  EXPECT_EQ(window->Status(AppWindow::SLOT_SETTINGS), message);
  wxSlider* length = Slider(AppWindow::ID_MIN_LENGTH);
  for (int value : {120, 130}) {
    MoveSlider(length, value);
    EXPECT_EQ(StatusLine(), message);
    EXPECT_EQ(window->Engine()->GetMinLength(), value) << "the change itself is made";
    EXPECT_EQ(Unfinished(), std::vector<std::string>{});
  }
  if (place.keepsOldFile) {
    EXPECT_EQ(FileText(StoreFile()), kOldFile);
  }

  ASSERT_NO_FATAL_FAILURE(place.mend());
  MoveSlider(length, 140);
  EXPECT_EQ(window->Status(AppWindow::SLOT_SETTINGS), "");
  EXPECT_EQ(StatusLine(), "");
  EXPECT_EQ(Unfinished(), std::vector<std::string>{});
  // Everything written while no save worked is saved now.
  Settings stored;
  long number = -1;
  EXPECT_TRUE(stored.Read("GhostNoteFilter", &number));
  EXPECT_EQ(number, 140);
  std::string text;
  EXPECT_TRUE(stored.Read("Tuning0", &text));
  EXPECT_EQ(text, "e3");
}

// A setting that cannot be saved is lost at the next start: the status line
// tells it ahead of a port waited for, and so do its tooltip and the box a
// click shows; once a save works, the ports' messages come first again.
TEST_P(FailedSaveTest, AFailedSaveIsToldAheadOfThePorts) {
  const Place& place = GetParam();
  if (place.needsMounts && !g_ownMounts)
    GTEST_SKIP() << "this machine does not let the test have mounts of its own";
  ASSERT_NO_FATAL_FAILURE(place.spoil());
  const wxString message = wxString("Settings could not be saved: ") + place.reason;
  const wxString noOutput = "No output port chosen; nothing is sent";

  Open();  // no output chosen yet
  ASSERT_EQ(window->Status(AppWindow::SLOT_OUTPUT_PORT), noOutput);
  MoveSlider(Slider(AppWindow::ID_MIN_LENGTH), 120);
  EXPECT_EQ(StatusLine(), message + " (+1 more)");
  EXPECT_EQ(window->GetStatusBar()->GetToolTipText(), message + "\n" + noOutput);

  ASSERT_NO_FATAL_FAILURE(place.mend());
  MoveSlider(Slider(AppWindow::ID_MIN_LENGTH), 130);
  EXPECT_EQ(StatusLine(), noOutput);
}

INSTANTIATE_TEST_SUITE_P(Places, FailedSaveTest, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<Place>& info) {
                           return std::string(info.param.name);
                         });

// ---- Settings files that hold more than settings ----------------------------------

std::string Repeated(const std::string& line, std::size_t times) {
  std::string text;
  text.reserve(line.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += line;
  return text;
}

std::string RandomBytes(std::size_t size) {
  std::mt19937 random(29);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

void MountReadOnly(const fs::path& folder) {
  ASSERT_EQ(mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0) << errno;
  ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << errno;
}

struct OddFile {
  const char* name;
  bool needsMounts;
  std::function<void()> make;
  int length;  // the minimum length the window starts with
  std::function<std::string()> status;
  std::function<void()> undo;
};

void PrintTo(const OddFile& file, std::ostream* out) { *out << file.name; }

const char kSettings[] = "GhostNoteFilter=120\n";
const char kTooLarge[] =
    "Settings file too large: only its beginning was read, and some lines were ignored";
const char kIgnored[] = "Settings file: some lines were ignored";

fs::path PipeTarget() { return Home() / "dotfiles" / "settings-pipe"; }

const OddFile kOddFiles[] = {
    {"HugeFile", false,
     [] { WriteFile(StoreFile(), kSettings + Repeated(std::string(99, 'f') + "=\n", 300000)); },
     120, [] { return std::string(kTooLarge); }, [] {}},
    {"BinaryGarbage", false, [] { WriteFile(StoreFile(), kSettings + RandomBytes(4 << 20)); }, 120,
     [] { return std::string(kIgnored); }, [] {}},
    {"TenMegabyteLine", false,
     [] { WriteFile(StoreFile(), "InputPort=" + std::string(10 << 20, 'x') + "\n" + kSettings); },
     120, [] { return std::string(kIgnored); }, [] {}},
    {"OneKeyTenThousandTimes", false, [] { WriteFile(StoreFile(), Repeated(kSettings, 10000)); },
     120, [] { return std::string(kTooLarge); }, [] {}},
    {"ReadOnlyHome", true,
     [] {
       WriteFile(StoreFile(), kSettings);
       MountReadOnly(Home());
     },
     120, [] { return std::string("Settings could not be saved: Read-only file system"); },
     [] { ASSERT_EQ(umount2(Home().c_str(), 0), 0) << errno; }},
    {"PipeBehindTheLink", false,
     [] {
       fs::create_directories(PipeTarget().parent_path());
       fs::create_directories(ConfigFolder());
       ASSERT_EQ(mkfifo(PipeTarget().c_str(), 0600), 0) << errno;
       fs::create_symlink(PipeTarget(), StoreFile());
     },
     50,
     [] {
       return "Settings could not be saved: " + PipeTarget().string() +
              " is a named pipe, not a file";
     },
     [] {
       EXPECT_TRUE(fs::is_fifo(PipeTarget())) << "the pipe was replaced";
       EXPECT_TRUE(fs::is_symlink(StoreFile()));
       fs::remove_all(PipeTarget().parent_path());
     }},
};

class OddFileTest : public SettingsWindowTest, public ::testing::WithParamInterface<OddFile> {};

TEST_P(OddFileTest, TheWindowReadsWhatItCanAndSaysWhatItCouldNot) {
  const OddFile& file = GetParam();
  if (file.needsMounts && !g_ownMounts)
    GTEST_SKIP() << "this machine does not let the test have mounts of its own";
  ASSERT_NO_FATAL_FAILURE(file.make());
  // A pipe opened for reading would wait for a writer forever: the test
  // ends itself rather than wait for the runner's limit.
  alarm(60);
  const auto start = std::chrono::steady_clock::now();
  Open();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  alarm(0);
  std::printf("%s: the window was built in %.0f ms\n", file.name, ms);
  EXPECT_EQ(Slider(AppWindow::ID_MIN_LENGTH)->GetValue(), file.length);
  EXPECT_EQ(window->Engine()->GetMinLength(), file.length);
  EXPECT_EQ(window->Status(AppWindow::SLOT_SETTINGS).utf8_string(), file.status());
  ASSERT_NO_FATAL_FAILURE(ChooseReceiver());
  EXPECT_EQ(StatusLine().utf8_string(), file.status());
  // A change is made all the same, and notes play.
  MoveSlider(Slider(AppWindow::ID_MIN_LENGTH), 90);
  EXPECT_EQ(window->Engine()->GetMinLength(), 90);
  EXPECT_TRUE(NoteArrives(guitar, receiver));
  EXPECT_EQ(Unfinished(), std::vector<std::string>{});
  CloseWindow(window);
  window = nullptr;
  ASSERT_NO_FATAL_FAILURE(file.undo());
}

INSTANTIATE_TEST_SUITE_P(Files, OddFileTest, ::testing::ValuesIn(kOddFiles),
                         [](const ::testing::TestParamInfo<OddFile>& info) {
                           return std::string(info.param.name);
                         });

// ---- Edits made to the file while the window runs ---------------------------------

// Edited by hand while the window runs: the edit survives the window's next
// save, the status line says so, and the next start takes it.
TEST_F(SettingsWindowTest, AnEditMadeWhileTheWindowRunsSurvivesASliderMoveAndIsTold) {
  Open();
  ASSERT_NO_FATAL_FAILURE(ChooseReceiver());
  EXPECT_EQ(StatusLine(), "");
  const std::string before = FileText(StoreFile());
  ASSERT_EQ(before.find("MinVelocityFilter="), std::string::npos) << before;
  ASSERT_EQ(before.find("GhostNoteFilter="), std::string::npos) << before;
  // The velocity filter set, and the ghost filter that the slider moves
  // next: the window's move wins that one.
  WriteFile(StoreFile(), before + "MinVelocityFilter=33\nGhostNoteFilter=10\n");
  wxSlider* length = Slider(AppWindow::ID_MIN_LENGTH);
  MoveSlider(length, 150);
  EXPECT_EQ(window->Engine()->GetMinLength(), 150);
  EXPECT_EQ(Stored("MinVelocityFilter"), "33") << FileText(StoreFile());
  EXPECT_EQ(Stored("GhostNoteFilter"), "150");
  const std::string told =
      "Settings file edited outside Fretlane: its edits kept for the next start";
  EXPECT_EQ(StatusLine().utf8_string(), told);
  // Still said, and still kept, after the next move.
  MoveSlider(length, 160);
  EXPECT_EQ(StatusLine().utf8_string(), told);
  EXPECT_EQ(Stored("MinVelocityFilter"), "33");
  Restart();
  EXPECT_EQ(Slider(AppWindow::ID_MIN_VELOCITY)->GetValue(), 33) << "the next start takes the edit";
  EXPECT_EQ(Slider(AppWindow::ID_MIN_LENGTH)->GetValue(), 160);
  EXPECT_EQ(window->Status(AppWindow::SLOT_SETTINGS), "") << "a new start has nothing to tell";
}

// ---- Stored filter values ---------------------------------------------------------

TEST_F(SettingsWindowTest, StoredFilterValuesAreTakenAsTheSlidersShowThem) {
  struct Row {
    const char* key;
    const char* stored;
    int shown;
  };
  const Row rows[] = {
      {"GhostNoteFilter", "2147483647", 200},
      {"GhostNoteFilter", "99999999999", 200},
      {"GhostNoteFilter", "18446744073709551617", 200},  // 2^64 + 1
      {"GhostNoteFilter", "-18446744073709551617", 0},
      {"GhostNoteFilter", "201", 200},
      {"GhostNoteFilter", "200", 200},
      {"GhostNoteFilter", "0", 0},
      {"GhostNoteFilter", "-1", 0},
      {"MinVelocityFilter", "2147483647", 127},
      {"MinVelocityFilter", "128", 127},
      {"MinVelocityFilter", "64", 64},
      {"MinVelocityFilter", "-2147483648", 0},
      {"MinVelocityFilter", "10000000000000000000000", 127},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + "=" + row.stored);
    WriteFile(StoreFile(), std::string(row.key) + "=" + row.stored + "\n");
    Open();
    const bool length = std::string(row.key) == "GhostNoteFilter";
    EXPECT_EQ(Slider(length ? AppWindow::ID_MIN_LENGTH : AppWindow::ID_MIN_VELOCITY)->GetValue(),
              row.shown);
    EXPECT_EQ(Readout(length ? AppWindow::ID_MIN_LENGTH_TEXT : AppWindow::ID_MIN_VELOCITY_TEXT),
              wxString::Format(length ? "%d ms" : "%d", row.shown));
    EXPECT_EQ(length ? window->Engine()->GetMinLength() : window->Engine()->GetMinVelocity(),
              row.shown);
    CloseWindow(window);
    window = nullptr;
  }
}

// A stored first channel outside 1 to 11, beyond the range of int among
// them, is taken as the nearer end, not as what is left of it in an int.
TEST_F(SettingsWindowTest, AStoredFirstChannelIsTakenAsTheControlShowsIt) {
  const struct {
    const char* stored;
    int shown;
  } rows[] = {
      {"4294967301", 11},  // 2^32 + 5
      {"2147483648", 11},  // 2^31
      {"9223372036854775807", 11},
      {"10000000000000000000000", 11},  // 10^22, beyond 64 bits
      {"12", 11},
      {"11", 11},
      {"7", 7},
      {"1", 1},
      {"0", 1},
      {"-4294967286", 1},  // -2^32 + 10
      {"-2147483649", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("FirstChannel=") + row.stored);
    WriteFile(StoreFile(), std::string("FirstChannel=") + row.stored + "\n");
    Open();
    EXPECT_EQ(FindControl<wxSpinCtrl>(window, AppWindow::ID_FIRST_CHANNEL)->GetValue(), row.shown);
    EXPECT_EQ(window->Engine()->GetFirstChannel(), row.shown);
    CloseWindow(window);
    window = nullptr;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts: a process with threads cannot leave the
  // machine's mount table.
  g_ownMounts = MakeMountsOwn();
  return RunWindowTests(argc, argv);
}
