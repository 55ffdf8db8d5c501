#include <wx/fileconf.h>
#include <wx/stdpaths.h>

#include "SettingsPlace.h"

wxString SettingsFilePath() {
  // Where the desktop's rules put it, not the toolkit's own ~/.Fretlane.
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
  return wxFileConfig::GetLocalFileName("Fretlane");
}
