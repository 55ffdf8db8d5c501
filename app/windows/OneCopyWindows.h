#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "OneCopy.h"

// The guard on Windows, for one user.
//
// The lock is "Fretlane.lock" in the settings folder, opened so that no
// other program may write it while the copy holding it runs: the system
// lets go of it when the process ends, however it ends, so nothing stale
// can stop a start; and only the user (whose folder it is) can hold it, as
// on Linux. The holder writes its process id into it; nothing else in the
// file is trusted.
//
// The copy holding the lock has a hidden window of the class
// kWindowClass, named after the user and the settings folder (Name()).
// Another copy asks it to come to the front with a message of its own; it
// takes the answer only from such a window of the process the lock file
// names, so that named objects, windows or answers of any other program
// neither stop a start nor end one. An installer closes a running copy by
// closing that window (WM_CLOSE), as the session's end does.
class WindowsOneCopy final : public OneCopy {
 public:
  explicit WindowsOneCopy(const std::string& folder);
  ~WindowsOneCopy() override;
  WindowsOneCopy(const WindowsOneCopy&) = delete;
  WindowsOneCopy& operator=(const WindowsOneCopy&) = delete;

  Lock TryLock() override;
  bool HearRequests(std::function<void()> comeToFront) override;
  void HearCloseRequests(std::function<void()> close) override;
  bool AskToRaise(int timeoutMs) const override;
  // Another program holding the lock: no window of ours answers from it.
  std::string Unreachable() const override;

  // The name of the holder's window: "Fretlane-", the user's SID, "-" and 16
  // hex digits of the settings folder's name, folded to lower case as
  // Windows compares names of files.
  const std::wstring& Name() const { return m_name; }
  const std::wstring& LockPath() const { return m_lockPath; }

  static constexpr const wchar_t* kWindowClass = L"FretlaneOneCopy";
  static constexpr const char* kLockName = "Fretlane.lock";

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The process id the lock file names, or 0.
  DWORD HolderId() const;
  // The window of ours that process has, or null.
  HWND HolderWindow(DWORD process) const;

  std::wstring m_folder;
  std::wstring m_lockPath;
  std::wstring m_name;
  HANDLE m_lock = INVALID_HANDLE_VALUE;
  HWND m_window = nullptr;
  std::function<void()> m_comeToFront;
  std::function<void()> m_close;
};

// The name of a folder's guard window for this user (see
// WindowsOneCopy::Name).
std::wstring OneCopyName(const std::string& folder);
