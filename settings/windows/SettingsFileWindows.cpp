// The settings file on Windows. Paths go to the system in UTF-16; the
// errors told are the system's own codes (GetLastError), put in the
// system's words (ErrorText).
#include "SettingsFileWindows.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <random>
#include <vector>

#include "SettingsDocument.h"
#include "SettingsFile.h"

namespace settings_file {

namespace {

// A file's attributes that a new file in its place takes over.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool NothingThere(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY;
}

// The file `path` names once a link there is followed (a link to nothing
// names itself: a save then replaces the link). 0 or the system's error.
DWORD FollowLink(std::wstring* path) {
  const DWORD attributes = GetFileAttributesW(path->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return 0;
  const HANDLE file =
      CreateFileW(path->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return NothingThere(error) ? 0 : error;
  }
  std::vector<wchar_t> target(MAX_PATH);
  DWORD length = GetFinalPathNameByHandleW(file, target.data(), DWORD(target.size()), 0);
  if (length >= target.size()) {
    target.resize(length + 1);
    length = GetFinalPathNameByHandleW(file, target.data(), DWORD(target.size()), 0);
  }
  const DWORD error = length == 0 || length >= target.size() ? GetLastError() : 0;
  CloseHandle(file);
  if (error) return error;
  path->assign(target.data(), length);
  return 0;
}

// Creates a file of its own beside `path` and returns it (or
// INVALID_HANDLE_VALUE with GetLastError set).
HANDLE CreateBeside(const std::wstring& path, std::wstring* name, const WindowsCalls& calls) {
  std::random_device entropy;
  std::mt19937 random(entropy());
  const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring suffix(L".XXXXXX");
    for (std::size_t i = 1; i < suffix.size(); ++i) suffix[i] = letters[random() % 36];
    *name = path + suffix;
    const HANDLE file =
        calls.createFile(name->c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

DWORD WriteAll(HANDLE file, const char* bytes, std::size_t size, const WindowsCalls& calls) {
  while (size > 0) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!calls.writeFile(file, bytes, piece, &written)) return GetLastError();
    bytes += written;
    size -= written;
  }
  return 0;
}

}  // namespace

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), size);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), size, nullptr,
                        nullptr);
  return utf8;
}

namespace {

// Windows keeps file times in 100-ns steps since 1601.
std::int64_t NanosecondsSince1970(const FILETIME& time) {
  const std::int64_t steps =
      static_cast<std::int64_t>((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  constexpr std::int64_t k1601To1970 = 116444736000000000;
  return (steps - k1601To1970) * 100;
}

Stamp StampFrom(const BY_HANDLE_FILE_INFORMATION& information) {
  Stamp stamp;
  stamp.file = true;
  stamp.volume = information.dwVolumeSerialNumber;
  stamp.id = (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  stamp.size = (std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  stamp.modified = NanosecondsSince1970(information.ftLastWriteTime);
  return stamp;
}

}  // namespace

Stamp StampOf(const std::string& path) {
  // Opened for nothing but its information, shared every way.
  const HANDLE file =
      CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Stamp();
  BY_HANDLE_FILE_INFORMATION information;
  const bool plain = GetFileType(file) == FILE_TYPE_DISK &&
                     GetFileInformationByHandle(file, &information) &&
                     !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(file);
  return plain ? StampFrom(information) : Stamp();
}

Text Read(const std::string& path) {
  TextKeeper keeper;
  const std::wstring wide = Wide(path);
  // Shared every way: a save in another copy or an editor may go ahead.
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Nothing there, or a folder (which opens only with backup
    // semantics): nothing to read, and a save says what is wrong.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    const bool folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    return keeper.Finish(0, NothingThere(error) || folder ? 0 : static_cast<int>(error));
  }
  // Only a file on a disk is read: a pipe or a device (a name like CON)
  // reads as nothing.
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(file);
    return keeper.Finish(0, 0);
  }
  const std::uint64_t size =
      (std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  DWORD error = 0;
  std::vector<char> buffer(64 * 1024);
  while (keeper.Wanted() > 0) {
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(buffer.size(), keeper.Wanted()));
    if (!ReadFile(file, buffer.data(), wanted, &got, nullptr)) {
      error = GetLastError();
      break;
    }
    if (got == 0) break;
    keeper.Take(buffer.data(), got);
  }
  CloseHandle(file);
  Text text = keeper.Finish(size, static_cast<int>(error));
  text.stamp = StampFrom(information);
  return text;
}

const WindowsCalls& SystemCalls() {
  static const WindowsCalls calls{
      [](const wchar_t* path, DWORD access, DWORD share, DWORD creation, DWORD attributes) {
        return CreateFileW(path, access, share, nullptr, creation, attributes, nullptr);
      },
      [](HANDLE file, const void* bytes, DWORD size, DWORD* written) {
        return WriteFile(file, bytes, size, written, nullptr);
      },
      [](HANDLE file) { return FlushFileBuffers(file); },
      [](HANDLE file) { return CloseHandle(file); },
      [](const wchar_t* path, DWORD attributes) { return SetFileAttributesW(path, attributes); },
      [](const wchar_t* from, const wchar_t* to, DWORD flags) {
        return MoveFileExW(from, to, flags);
      },
      [](const wchar_t* path) { return DeleteFileW(path); },
  };
  return calls;
}

Failure Replace(const std::string& path, std::string_view bytes, Stamp* replaced) {
  const Failure failure = Replace(path, bytes, SystemCalls());
  // The new file's, as it stays once in place.
  if (replaced) *replaced = failure.Failed() ? Stamp() : StampOf(path);
  return failure;
}

Failure Replace(const std::string& path, std::string_view bytes, const WindowsCalls& calls) {
  Failure failure;
  std::wstring file = Wide(path);
  if (const DWORD error = FollowLink(&file)) {
    failure.error = static_cast<int>(error);
    return failure;
  }
  const DWORD old = GetFileAttributesW(file.c_str());
  if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY)) {
    failure.notAFile = Utf8(file) + " is a folder, not a file";
    return failure;
  }

  std::wstring temporary;
  const HANDLE handle = CreateBeside(file, &temporary, calls);
  if (handle == INVALID_HANDLE_VALUE) {
    failure.error = static_cast<int>(GetLastError());
    return failure;
  }
  DWORD error = WriteAll(handle, bytes.data(), bytes.size(), calls);
  if (!error && !calls.flushFileBuffers(handle)) error = GetLastError();
  if (!calls.closeHandle(handle) && !error) error = GetLastError();
  // A read-only file is replaced as on Linux, where the folder decides: the
  // mark comes off the old file just before the move and goes on the new
  // one after it. The file holds the old bytes or the new ones throughout.
  const DWORD kept = old == INVALID_FILE_ATTRIBUTES ? 0 : old & kKeptAttributes;
  const bool readOnly = kept & FILE_ATTRIBUTE_READONLY;
  const DWORD writable = kept & ~FILE_ATTRIBUTE_READONLY;
  if (!error && readOnly &&
      !calls.setFileAttributes(file.c_str(), writable ? writable : FILE_ATTRIBUTE_NORMAL))
    error = GetLastError();
  const bool unmarked = !error && readOnly;
  if (!error && !calls.moveFileEx(temporary.c_str(), file.c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = GetLastError();
  if (error) {
    if (unmarked) calls.setFileAttributes(file.c_str(), kept);
    calls.deleteFile(temporary.c_str());
    failure.error = static_cast<int>(error);
    return failure;
  }
  // The new file takes the old one's attributes. The bytes are in place
  // already: a failure here is told, and the next save tries again.
  const DWORD now = GetFileAttributesW(file.c_str());
  if (kept != 0 && now != INVALID_FILE_ATTRIBUTES && (now & kKeptAttributes) != kept &&
      !calls.setFileAttributes(file.c_str(), kept))
    failure.error = static_cast<int>(GetLastError());
  return failure;
}

}  // namespace settings_file

namespace settings_file {

namespace {

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool MakeFolderOf(const std::string& file) {
  std::wstring wide = Wide(file);
  const std::size_t slash = wide.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return true;
  wide.resize(slash);
  if (IsFolder(wide)) return true;
  // Past the drive (C:\) or the share (\\server\share\), folder by folder.
  std::size_t from = 0;
  if (wide.size() >= 2 && wide[1] == L':') {
    from = 3;
  } else if (wide.compare(0, 2, L"\\\\") == 0) {
    from = wide.find_first_of(L"\\/", wide.find_first_of(L"\\/", 2) + 1);
    if (from == std::wstring::npos) return false;
    ++from;
  }
  for (std::size_t at = wide.find_first_of(L"\\/", from);;
       at = wide.find_first_of(L"\\/", at + 1)) {
    const std::wstring folder = wide.substr(0, at);
    if (folder.size() > from && !IsFolder(folder) && !CreateDirectoryW(folder.c_str(), nullptr))
      return false;
    if (at == std::wstring::npos) return true;
  }
}

std::string ErrorText(int error) {
  wchar_t* words = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  if (FormatMessageW(flags, nullptr, static_cast<DWORD>(error),
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&words), 0,
                     nullptr) == 0 ||
      !words) {
    char text[32];
    std::snprintf(text, sizeof text, "unknown error 0x%lx", static_cast<unsigned long>(error));
    return text;
  }
  std::wstring text = words;
  LocalFree(words);
  // Without the line end the system puts after its words.
  if (text.size() >= 2 && text[text.size() - 2] == L'\r') text.resize(text.size() - 2);
  return Utf8(text);
}

// The runtime's wide classes, in the C locale the program keeps; a code
// point beyond UTF-16's first plane is two halves, neither a space nor a
// letter.
bool IsWideSpace(char32_t c) { return c <= 0xFFFF && std::iswspace(static_cast<wint_t>(c)); }

bool IsWideAlnum(char32_t c) { return c <= 0xFFFF && std::iswalnum(static_cast<wint_t>(c)); }

bool EnvironmentValue(const std::string& name, std::string* value) {
  const std::wstring wide = Wide(name);
  const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) return false;
  std::wstring set(size, L'\0');
  const DWORD got = GetEnvironmentVariableW(wide.c_str(), set.data(), size);
  set.resize(std::min<DWORD>(got, size));
  *value = Utf8(set);
  return true;
}

const char* const kLineEnd = "\r\n";

}  // namespace settings_file
