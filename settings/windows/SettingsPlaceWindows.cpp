// clang-format off
#include <windows.h>
// clang-format on
#include <knownfolders.h>
#include <shlobj.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "SettingsPlace.h"

wxString SettingsFilePath() {
  wxString folder;
  PWSTR path = nullptr;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &path) == S_OK)
    folder = path;
  CoTaskMemFree(path);
  // The toolkit's idea of the same folder, should the shell have none.
  if (folder.empty()) folder = wxStandardPaths::Get().GetUserConfigDir();
  return wxFileName(folder + "\\Fretlane", "Fretlane.conf").GetFullPath();
}
