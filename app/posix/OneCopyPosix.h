#pragma once

#include <functional>
#include <memory>
#include <string>

#include "OneCopy.h"
#include "SettingsLockPosix.h"

class wxEventLoopSource;
class wxEventLoopSourceHandler;

// The guard on a POSIX system.
//
// The lock is the settings' own (SettingsLockPosix.h), "Fretlane.lock" in
// that folder, which the program without a window takes for the same file. Beside it,
// "Fretlane.socket" is where the copy holding the lock listens for another
// copy's request to come to the front. A request carries nothing: the
// connection is the request. Nothing is ever read from it, and only the
// same user is heard.
//
// Plain POSIX apart from HearRequests, which wires the listening socket
// into the toolkit's event loop.
class PosixOneCopy final : public OneCopy {
 public:
  explicit PosixOneCopy(std::string folder);
  ~PosixOneCopy() override;
  PosixOneCopy(const PosixOneCopy&) = delete;
  PosixOneCopy& operator=(const PosixOneCopy&) = delete;

  Lock TryLock() override;
  bool HearRequests(std::function<void()> comeToFront) override;
  bool AskToRaise(int timeoutMs) const override;
  // A folder this user cannot make the socket in (read-only, say), or
  // something other than a socket in its place.
  std::string Unreachable() const override;

  // With the lock held: listens for requests and returns the listening
  // socket (non-blocking), or -1 when there can be none (the folder is
  // read-only, say).
  int Listen();

  // On the listening socket: accepts every pending connection, answers and
  // closes it without reading anything. Returns how many came from this
  // user; others are closed unanswered.
  int TakeRequests();

  const std::string& SocketPath() const { return m_socketPath; }

  static constexpr const char* kLockName = "Fretlane.lock";
  static constexpr const char* kSocketName = "Fretlane.socket";

 private:
  std::string m_folder;
  std::string m_socketPath;
  int m_listener = -1;
  std::unique_ptr<wxEventLoopSourceHandler> m_handler;
  std::unique_ptr<wxEventLoopSource> m_source;
  SettingsLock m_lock;
};
