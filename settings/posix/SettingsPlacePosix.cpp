#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "SettingsFile.h"
#include "SettingsPlace.h"

namespace {

// The user's home folder: $HOME, else the one the user database gives the
// user ($USER or $LOGNAME, else the one running); "/" when there is none.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME")) return home[0] != '\0' ? home : "/";
  const passwd* who = nullptr;
  if (const char* user = std::getenv("USER")) {
    who = getpwnam(user);
  } else if (const char* name = std::getenv("LOGNAME")) {
    who = getpwnam(name);
  }
  if (!who) who = getpwuid(getuid());
  return who && who->pw_dir && who->pw_dir[0] != '\0' ? who->pw_dir : "/";
}

}  // namespace

std::string SettingsFilePath() {
  // Where the desktop's rules put it: $XDG_CONFIG_HOME/Fretlane.conf, not
  // the toolkit's own ~/.Fretlane. A relative XDG_CONFIG_HOME would name
  // another folder from each working folder.
  const std::string folder =
      settings_file::ConfigFolder(std::getenv("XDG_CONFIG_HOME"), HomeFolder());
  return (folder == "/" ? folder : folder + "/") + "Fretlane.conf";
}
