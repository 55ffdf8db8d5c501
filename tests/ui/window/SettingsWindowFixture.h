#pragma once

// What the tests of the settings as the window uses them share: the home's
// folders, the files a save left unfinished, and a store emptied around
// every test. The read-only folders and the full disk are mounts that only
// the test program sees.
#include <sched.h>
#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Settings.h"
#include "support/WindowFixture.h"

namespace settings_window {

namespace fs = std::filesystem;

// Whether this program has mounts of its own, which nobody else sees and
// which end with it.
inline bool g_ownMounts = false;

inline bool MakeMountsOwn() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

inline fs::path Home() { return std::getenv("HOME"); }
inline fs::path ConfigFolder() { return Home() / ".config"; }
inline fs::path ConfigHome() { return Home() / "config-home"; }
inline fs::path StoreFile() { return Settings::FilePath(); }

// Files anywhere in the home that a save made and did not finish.
inline std::vector<std::string> Unfinished() {
  std::vector<std::string> found;
  std::error_code ignored;
  for (fs::recursive_directory_iterator it(Home(), ignored), end; it != end;
       it.increment(ignored)) {
    if (it->path().filename().string().rfind("Fretlane.conf.", 0) == 0)
      found.push_back(it->path().string());
  }
  return found;
}

class SettingsWindowFixture : public WindowFixture {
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

  // The receiver's port, as the lists name it.
  virtual std::string Receiver() = 0;
  // Picks the receiver as the output, as the player does on a first start:
  // the status line then has nothing else to say first.
  void ChooseReceiver() { ASSERT_TRUE(ChooseListed(OutputList(), Receiver())); }
};

}  // namespace settings_window
