#include <wx/filename.h>
#include <wx/utils.h>

#include <cstdlib>
#include <string>

#include "SettingsFile.h"
#include "SettingsPlace.h"

wxString SettingsFilePath() {
  // Where the desktop's rules put it: $XDG_CONFIG_HOME/Fretlane.conf, not
  // the toolkit's own ~/.Fretlane. The toolkit's XDG layout would take a
  // relative XDG_CONFIG_HOME as it stands, from the working folder.
  const std::string folder =
      settings_file::ConfigFolder(std::getenv("XDG_CONFIG_HOME"), wxGetHomeDir().utf8_string());
  return wxFileName(wxString::FromUTF8(folder), "Fretlane.conf").GetFullPath();
}
