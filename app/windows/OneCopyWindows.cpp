#include "OneCopyWindows.h"

#include <wx/app.h>

#include <cstdint>
#include <cwchar>
#include <utility>
#include <vector>

namespace {

// Requests a semaphore holds at most: a flood of second starts raises the
// window a few times, no more.
constexpr LONG kRequestsAtMost = 32;

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), size);
  return wide;
}

HANDLE OpenNamed(const std::wstring& name) {
  return OpenSemaphoreW(SEMAPHORE_MODIFY_STATE | SYNCHRONIZE, FALSE, name.c_str());
}

}  // namespace

std::wstring OneCopyName(const std::string& folder) {
  std::wstring name = Wide(folder);
  while (name.size() > 3 && (name.back() == L'\\' || name.back() == L'/')) name.pop_back();
  for (wchar_t& c : name) c = c == L'/' ? L'\\' : c;
  if (!name.empty()) CharLowerBuffW(name.data(), DWORD(name.size()));
  // FNV-1a over the UTF-16 units.
  std::uint64_t hash = 14695981039346656037ull;
  for (const wchar_t c : name) {
    hash = (hash ^ (static_cast<std::uint16_t>(c) & 0xFF)) * 1099511628211ull;
    hash = (hash ^ (static_cast<std::uint16_t>(c) >> 8)) * 1099511628211ull;
  }
  wchar_t digits[17];
  std::swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(hash));
  return std::wstring(L"Local\\Fretlane-") + digits;
}

std::unique_ptr<OneCopy> OneCopy::For(const std::string& folder) {
  return std::make_unique<WindowsOneCopy>(folder);
}

WindowsOneCopy::WindowsOneCopy(const std::string& folder) : m_name(OneCopyName(folder)) {}

WindowsOneCopy::~WindowsOneCopy() {
  if (m_listener.joinable()) {
    SetEvent(m_quit);
    m_listener.join();
  }
  for (HANDLE handle : {m_quit, m_answers, m_requests, m_mutex})
    if (handle) CloseHandle(handle);
}

OneCopy::Lock WindowsOneCopy::TryLock() {
  if (m_mutex) return Lock::Held;
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, m_name.c_str());
  if (!mutex) {
    // The name is taken by something this user may not open: another
    // user's, so not a copy of ours that shares the settings.
    return GetLastError() == ERROR_ACCESS_DENIED ? Lock::Busy : Lock::Unavailable;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return Lock::Busy;
  }
  m_mutex = mutex;
  return Lock::Held;
}

bool WindowsOneCopy::Listen(std::function<bool()> heard) {
  if (!m_mutex) return false;
  if (m_listener.joinable()) return true;
  m_requests = CreateSemaphoreW(nullptr, 0, kRequestsAtMost, (m_name + L"-raise").c_str());
  m_answers = CreateSemaphoreW(nullptr, 0, kRequestsAtMost, (m_name + L"-raised").c_str());
  m_quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_requests || !m_answers || !m_quit) return false;
  m_listener = std::thread([this, heard = std::move(heard)] {
    const HANDLE waits[] = {m_quit, m_requests};
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
      if (heard()) Answer();
    }
  });
  return true;
}

bool WindowsOneCopy::HearRequests(std::function<void()> comeToFront) {
  return Listen([this, comeToFront = std::move(comeToFront)] {
    // Answered from the window's thread: an answer says the window is
    // alive and came to the front.
    wxTheApp->CallAfter([this, comeToFront] {
      comeToFront();
      Answer();
    });
    return false;
  });
}

void WindowsOneCopy::Answer() const { ReleaseSemaphore(m_answers, 1, nullptr); }

bool WindowsOneCopy::AskToRaise(int timeoutMs) const {
  const HANDLE requests = OpenNamed(m_name + L"-raise");
  const HANDLE answers = OpenNamed(m_name + L"-raised");
  bool answered = false;
  if (requests && answers) {
    // This copy was just started by the user, so Windows lets it give the
    // right to come to the front; the running copy takes it.
    AllowSetForegroundWindow(ASFW_ANY);
    answered = ReleaseSemaphore(requests, 1, nullptr) &&
               WaitForSingleObject(answers, DWORD(timeoutMs > 0 ? timeoutMs : 0)) == WAIT_OBJECT_0;
  }
  if (answers) CloseHandle(answers);
  if (requests) CloseHandle(requests);
  return answered;
}
