#pragma once

#include <functional>
#include <memory>

// The system's requests that the program stop (on POSIX: SIGTERM, SIGINT
// and SIGHUP; on Windows: the session ending, and Ctrl+C, Ctrl+Break or
// closing the console it was started from). While a StopSignals lives, a
// request runs `stop` on the window's thread, from its event loop, never in
// the signal's own context. On POSIX the first one is followed and later
// ones are ignored: `stop` ends the program, and a flood of them must
// neither slow its end nor end it another way (by the system's default,
// with another exit status) halfway through. Once a StopSignals is gone,
// the requests are ignored until the process ends: it goes when the
// program is on its way out already.
// One at a time: the requests are the process's.
class StopSignals {
 public:
  // From the first line of main, before the toolkit starts: a request that
  // comes before the window's event loop runs is kept, not met with the
  // system's default, and the first StopSignals follows it once the loop
  // runs. Opens nothing (standard files that are closed are not taken).
  static void CatchEarly();
  // Makes the way the requests reach the loop, once the standard files are
  // there: before the toolkit, which under a low limit on open files may
  // leave none for it. StopSignals makes it itself where this was not
  // called.
  static void OpenWay();
  // Whether a request has come that no StopSignals has followed yet: what
  // the program does before its loop runs can end early for it.
  static bool Requested();

  explicit StopSignals(std::function<void()> stop);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Whether the requests are caught: false when the system or the event
  // loop would not have it, in which case they keep the effect they had.
  bool Caught() const;

 private:
  struct System;
  std::unique_ptr<System> m_system;
};
