#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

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

  // The names of the atoms the window's property `property` lists (such as
  // its _NET_WM_WINDOW_TYPE).
  std::vector<std::string> AtomNames(unsigned long window, const char* property) const;
  // What the window lets a window manager offer, as the flags of its Motif
  // hints' functions (1 is all, 8 minimise, 2 resize), or -1 when it sets
  // none (everything is offered).
  long MotifFunctions(unsigned long window) const;
  // Whether the window asks to keep one size (WM_NORMAL_HINTS with its
  // smallest size its largest).
  bool FixedSize(unsigned long window) const;
  // The window's title (_NET_WM_NAME), or empty.
  std::string Title(unsigned long window) const;

 private:
  void* m_display = nullptr;
};
