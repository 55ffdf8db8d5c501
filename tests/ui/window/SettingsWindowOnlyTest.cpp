// The settings as the window uses them: a store that cannot be saved is told
// in the status line, with nothing left behind, until a save works again;
// an edit made on disk while the window runs is kept and told; stored
// filter values beyond a slider are taken as the slider shows them. The
// real window under a private X display on a MIDI system of the test's
// own (no server), the real store in a temporary home. The read-only
// folder and the full disk are mounts that only this program sees.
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
#include "SettingsWindowFixture.h"
#include "support/FakeBackend.h"
#include "support/Files.h"
#include "support/Wait.h"
#include "support/WindowFixture.h"
#include "support/WindowHarness.h"

namespace {

using namespace settings_window;

FakeBackends g_backends;  // the windows' MIDI system

class SettingsWindowTest : public SettingsWindowFixture {
 protected:
  void SetUp() override {
    SettingsWindowFixture::SetUp();
    g_backends.SetPorts(Direction::Input, {"Test Guitar:guitar"});
    g_backends.SetPorts(Direction::Output, {Receiver()});
  }
  std::string Receiver() override { return "Test Receiver:receiver"; }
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
  // Port names as a JACK server gives them.
  g_backends.SetAutoLanding(MidiSystemKind::Jack);
  return RunWindowTests(argc, argv, g_backends);
}
