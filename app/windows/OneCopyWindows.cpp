#include "OneCopyWindows.h"

#include <sddl.h>
#include <wx/app.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <utility>
#include <vector>

namespace {

// The request to come to the front, and the answer of a window of ours that
// did.
constexpr UINT kRaise = WM_APP + 0x46;
constexpr LRESULT kRaised = 0x46524c;

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), size);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), size, nullptr,
                        nullptr);
  return utf8;
}

// The folder's name as Windows compares names of files: separators as
// backslashes, none at the end, lower case.
std::wstring Folded(const std::string& folder) {
  std::wstring name = Wide(folder);
  while (name.size() > 3 && (name.back() == L'\\' || name.back() == L'/')) name.pop_back();
  for (wchar_t& c : name) c = c == L'/' ? L'\\' : c;
  if (!name.empty()) CharLowerBuffW(name.data(), DWORD(name.size()));
  return name;
}

// This process's user, as a SID string; empty when it cannot be had.
std::wstring UserSid() {
  std::wstring sid;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sid;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size ? size : 1);
  wchar_t* text = nullptr;
  if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    sid = text;
    LocalFree(text);
  }
  CloseHandle(token);
  return sid;
}

// Makes `folder` and the folders above it as needed.
void MakeFolders(const std::wstring& folder) {
  for (std::wstring::size_type at = folder.find_first_of(L"\\/", 3);;
       at = folder.find_first_of(L"\\/", at + 1)) {
    CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    if (at == std::wstring::npos) return;
  }
}

}  // namespace

std::wstring OneCopyName(const std::string& folder) {
  const std::wstring name = Folded(folder);
  // FNV-1a over the UTF-16 units.
  std::uint64_t hash = 14695981039346656037ull;
  for (const wchar_t c : name) {
    hash = (hash ^ (static_cast<std::uint16_t>(c) & 0xFF)) * 1099511628211ull;
    hash = (hash ^ (static_cast<std::uint16_t>(c) >> 8)) * 1099511628211ull;
  }
  wchar_t digits[17];
  std::swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(hash));
  return L"Fretlane-" + UserSid() + L"-" + digits;
}

std::unique_ptr<OneCopy> OneCopy::For(const std::string& folder) {
  return std::make_unique<WindowsOneCopy>(folder);
}

WindowsOneCopy::WindowsOneCopy(const std::string& folder)
    : m_folder(Wide(folder)), m_name(OneCopyName(folder)) {
  while (m_folder.size() > 3 && (m_folder.back() == L'\\' || m_folder.back() == L'/'))
    m_folder.pop_back();
  m_lockPath = m_folder + L"\\" + Wide(kLockName);
}

WindowsOneCopy::~WindowsOneCopy() {
  // The window goes while the lock is still held.
  if (m_window) DestroyWindow(m_window);
  if (m_lock != INVALID_HANDLE_VALUE) CloseHandle(m_lock);  // releases the lock
}

OneCopy::Lock WindowsOneCopy::TryLock() {
  if (m_lock != INVALID_HANDLE_VALUE) return Lock::Held;
  MakeFolders(m_folder);
  // Others may read it (the process id), none may write it while it is
  // held: a second open for writing fails, whoever holds it.
  const HANDLE lock = CreateFileW(m_lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? Lock::Busy
                                                                             : Lock::Unavailable;
  }
  // Only a file on a disk: nothing else is taken as the lock.
  if (GetFileType(lock) != FILE_TYPE_DISK) {
    CloseHandle(lock);
    return Lock::Unavailable;
  }
  char id[16];
  const int length = std::snprintf(id, sizeof id, "%lu", GetCurrentProcessId());
  DWORD written = 0;
  SetFilePointer(lock, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(lock);
  WriteFile(lock, id, DWORD(length), &written, nullptr);
  m_lock = lock;
  return Lock::Held;
}

LRESULT CALLBACK WindowsOneCopy::WindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  auto* copy = reinterpret_cast<WindowsOneCopy*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (copy && message == kRaise) {
    // Answered once the program's window is there to come to the front;
    // until then, the asking copy asks again.
    if (!wxTheApp || !wxTheApp->GetTopWindow() || !copy->m_comeToFront) return 0;
    copy->m_comeToFront();
    return kRaised;
  }
  if (copy && message == WM_CLOSE) {
    if (copy->m_close) copy->m_close();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool WindowsOneCopy::HearRequests(std::function<void()> comeToFront) {
  if (m_lock == INVALID_HANDLE_VALUE) return false;
  m_comeToFront = std::move(comeToFront);
  if (m_window) return true;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  // A top-level window that never shows: found by its class and name, on
  // the window's thread, whose event loop hands it its messages.
  m_window = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, m_name.c_str(), WS_POPUP, 0, 0, 0, 0,
                             nullptr, nullptr, instance, nullptr);
  if (!m_window) return false;
  SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

void WindowsOneCopy::HearCloseRequests(std::function<void()> close) { m_close = std::move(close); }

DWORD WindowsOneCopy::HolderId() const {
  const HANDLE file = CreateFileW(m_lockPath.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  char text[16] = {};
  DWORD got = 0;
  const bool read = ReadFile(file, text, sizeof text - 1, &got, nullptr);
  CloseHandle(file);
  if (!read || got == 0) return 0;
  DWORD id = 0;
  for (DWORD i = 0; i < got; ++i) {
    if (text[i] < '0' || text[i] > '9' || id > 400000000u) return 0;
    id = id * 10 + DWORD(text[i] - '0');
  }
  return id;
}

HWND WindowsOneCopy::HolderWindow(DWORD process) const {
  if (process == 0) return nullptr;
  for (HWND window = nullptr;
       (window = FindWindowExW(nullptr, window, kWindowClass, m_name.c_str())) != nullptr;) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == process) return window;
  }
  return nullptr;
}

bool WindowsOneCopy::AskToRaise(int timeoutMs) const {
  const DWORD holder = HolderId();
  const HWND window = HolderWindow(holder);
  if (!window) return false;
  // This copy was just started by the user, so Windows lets it give the
  // right to come to the front; the running copy takes it.
  AllowSetForegroundWindow(holder);
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(window, kRaise, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG,
                             UINT(timeoutMs > 0 ? timeoutMs : 0), &answer) != 0 &&
         LRESULT(answer) == kRaised;
}

std::string WindowsOneCopy::Unreachable() const {
  if (HolderWindow(HolderId())) return std::string();
  return "Fretlane cannot start: another program holds " + Narrow(m_lockPath) +
         ", which keeps Fretlane to one copy per user, and no Fretlane answers from it. Close "
         "that program, then start Fretlane again.";
}
