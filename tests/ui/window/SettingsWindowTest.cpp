// The settings as the window uses them, where notes must still play: a
// settings file that holds far more than settings, or is not a file, is
// read as far as it can be, the status line tells the rest, and the notes
// go through. The real window under a private X display, real ports on a
// private JACK server, the real store in a temporary home. The read-only
// home is a mount that only this program sees.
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
#include "support/Files.h"
#include "support/MidiPorts.h"
#include "support/Wait.h"
#include "support/WindowFixture.h"
#include "support/WindowHarness.h"

namespace {

using namespace settings_window;

class SettingsWindowTest : public SettingsWindowFixture {
 protected:
  std::string Receiver() override { return receiver.Name(); }

  TestGuitar guitar;
  TestReceiver receiver;
};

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

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts: a process with threads cannot leave the
  // machine's mount table.
  g_ownMounts = MakeMountsOwn();
  return RunWindowTests(argc, argv);
}
