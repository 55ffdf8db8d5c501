#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "SettingsFile.h"

namespace settings_file {

// The calls that Replace makes to change what is on disk, as a table:
// a test wraps them to see the order of the steps, or makes one of them
// fail. Each is called as the system's function of that name would be, and
// answers as it does (GetLastError set on failure).
struct WindowsCalls {
  std::function<HANDLE(const wchar_t* path, DWORD access, DWORD share, DWORD creation,
                       DWORD attributes)>
      createFile;
  std::function<BOOL(HANDLE file, const void* bytes, DWORD size, DWORD* written)> writeFile;
  std::function<BOOL(HANDLE file)> flushFileBuffers;
  std::function<BOOL(HANDLE file)> closeHandle;
  std::function<BOOL(const wchar_t* path, DWORD attributes)> setFileAttributes;
  std::function<BOOL(const wchar_t* from, const wchar_t* to, DWORD flags)> moveFileEx;
  std::function<BOOL(const wchar_t* path)> deleteFile;
};

// The system's own calls.
const WindowsCalls& SystemCalls();

// Replace, making its changes through `calls`.
Failure Replace(const std::string& path, std::string_view bytes, const WindowsCalls& calls);

// `utf8` in UTF-16, as the system's calls take paths.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace settings_file
