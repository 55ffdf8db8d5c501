#pragma once

#include <functional>
#include <memory>
#include <string>

// One copy of the program per settings folder: every copy that would share
// the settings file meets the same guard, whatever its environment, and a
// second copy asks the first to come to the front instead of running. What
// the guard is depends on the system (OneCopyPosix.h); this is what the
// application sees of it.
class OneCopy {
 public:
  enum class Lock {
    Held,        // this copy holds it
    Busy,        // another copy holds it
    Unavailable  // no lock can be had here: nothing to share, so run
  };

  // This system's guard for the settings folder `folder` (in UTF-8).
  static std::unique_ptr<OneCopy> For(const std::string& folder);

  virtual ~OneCopy() = default;

  // Tries once to take the lock, making the folder when it is missing.
  virtual Lock TryLock() = 0;

  // With the lock held: from now on, other copies' requests are heard, and
  // `comeToFront` runs on the window's thread, from its event loop, when
  // some came. False when none can be heard (the folder is read-only, say):
  // the copy runs on without them.
  virtual bool HearRequests(std::function<void()> comeToFront) = 0;

  // With the lock held: `close` runs on the window's thread when another
  // program asks the running copy to close through the guard (an installer
  // replacing it, on Windows). Where nothing asks that way, nothing to do.
  virtual void HearCloseRequests(std::function<void()> close) { (void)close; }

  // From another copy: asks the copy holding the lock to come to the front.
  // True when it answered within `timeoutMs`; false when nobody hears
  // requests (yet) or nobody answered.
  virtual bool AskToRaise(int timeoutMs) const = 0;

  // From another copy, while the lock is busy: why requests can never reach
  // the copy holding it (the place they meet cannot be made where the
  // settings are, something else is in that place, another program holds
  // the lock), as the message to show the user; empty while they may (the
  // holder may still be starting).
  virtual std::string Unreachable() const = 0;
};
