// clang-format off
#include <windows.h>
// clang-format on
#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>
#include <string>

#include "SettingsFileWindows.h"
#include "SettingsPlace.h"

std::string SettingsFilePath() {
  std::wstring folder;
  PWSTR path = nullptr;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &path) == S_OK)
    folder = path;
  CoTaskMemFree(path);
  // The environment's idea of the same folder, should the shell have none.
  if (folder.empty()) {
    if (const wchar_t* data = _wgetenv(L"APPDATA")) folder = data;
  }
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return settings_file::Utf8(folder + L"\\Fretlane\\Fretlane.conf");
}
