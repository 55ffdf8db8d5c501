#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>

#include "OneCopy.h"

// The guard on Windows, for one user's session.
//
// The lock is a named mutex in the session's own namespace (Local\), named
// after the settings folder: the system removes it when the last handle to
// it goes, however the process ends, so nothing stale can stop a start.
// Another user's copy in the same session has another folder, and so
// another name.
//
// Beside it, two named semaphores carry the requests to come to the front
// and their answers: a second copy releases the request one and waits on the
// answer one; the first copy's listening thread hands each request to the
// window's thread, which brings the window to the front and answers. A
// request carries nothing.
class WindowsOneCopy final : public OneCopy {
 public:
  explicit WindowsOneCopy(const std::string& folder);
  ~WindowsOneCopy() override;
  WindowsOneCopy(const WindowsOneCopy&) = delete;
  WindowsOneCopy& operator=(const WindowsOneCopy&) = delete;

  Lock TryLock() override;
  bool HearRequests(std::function<void()> comeToFront) override;
  bool AskToRaise(int timeoutMs) const override;
  std::string Unreachable() const override { return std::string(); }

  // The name every object of this folder's guard starts with:
  // "Local\Fretlane-" and 16 hex digits of the folder's name, folded to
  // lower case as Windows compares names of files.
  const std::wstring& Name() const { return m_name; }

  // For a copy without the toolkit's event loop: hears requests, runs
  // `heard` on the listening thread for each, and answers it when `heard`
  // returns true. HearRequests is this with the window's thread in between.
  bool Listen(std::function<bool()> heard);

 private:
  void Answer() const;

  std::wstring m_name;
  HANDLE m_mutex = nullptr;
  HANDLE m_requests = nullptr;
  HANDLE m_answers = nullptr;
  HANDLE m_quit = nullptr;
  std::thread m_listener;
};

// The name of a folder's guard (see WindowsOneCopy::Name).
std::wstring OneCopyName(const std::string& folder);
