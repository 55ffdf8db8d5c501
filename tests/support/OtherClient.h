#pragma once

#include <sys/types.h>

// Another X client on the test's display, doing to a program's window what
// a desktop or a user's tool may do.
class OtherClient {
 public:
  OtherClient();
  ~OtherClient();
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;

  bool Connected() const { return m_display != nullptr; }
  // The shown top-level window of process `pid` (GTK names its process on
  // it), or 0.
  unsigned long WindowOf(pid_t pid) const;
  // Destroys the window (XDestroyWindow), as a window manager or xkill-like
  // tool may.
  void Destroy(unsigned long window) const;
  // Cuts the window's program off the display (XKillClient, xdotool
  // windowkill).
  void KillClient(unsigned long window) const;

 private:
  void* m_display = nullptr;
};
