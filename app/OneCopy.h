#pragma once

#include <string>

// One copy of the program per settings folder: every copy that would share
// the settings file meets the same lock, whatever its environment.
//
// The lock is a kernel lock (flock) on "Fretlane.lock" in that folder (on
// the folder itself when the file cannot be had, as in a read-only home):
// the system releases it when the process ends, however it ends, so nothing
// in the file is trusted and nothing stale can stop a start. Beside it,
// "Fretlane.socket" is where the copy holding the lock listens for another
// copy's request to come to the front. A request carries nothing: the
// connection is the request. Nothing is ever read from it, and only the
// same user is heard.
//
// Plain POSIX, no toolkit: the application wires the listening socket into
// its event loop.
class OneCopy {
 public:
  enum class Lock {
    Held,        // this copy holds it
    Busy,        // another copy holds it
    Unavailable  // no lock can be had here: nothing to share, so run
  };

  explicit OneCopy(std::string folder);
  ~OneCopy();
  OneCopy(const OneCopy&) = delete;
  OneCopy& operator=(const OneCopy&) = delete;

  // Tries once to take the lock, making the folder when it is missing.
  Lock TryLock();

  // With the lock held: listens for requests and returns the listening
  // socket (non-blocking), or -1 when there can be none (the folder is
  // read-only, say).
  int Listen();

  // On the listening socket: accepts every pending connection, answers and
  // closes it without reading anything. Returns how many came from this
  // user; others are closed unanswered.
  int TakeRequests();

  // From another copy: asks the copy listening in the folder to come to the
  // front. True when it answered within `timeoutMs`; false when nobody
  // listens (yet) or nobody answered.
  bool AskToRaise(int timeoutMs) const;

  const std::string& SocketPath() const { return m_socketPath; }

  static constexpr const char* kLockName = "Fretlane.lock";
  static constexpr const char* kSocketName = "Fretlane.socket";

 private:
  std::string m_folder;
  std::string m_socketPath;
  int m_lock = -1;
  int m_listener = -1;
};
