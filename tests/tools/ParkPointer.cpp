// Moves the pointer of the X display in DISPLAY to the bottom right corner
// of its screen, away from where the program's window opens: a tooltip shown
// under the pointer would be captured over the window. (xdotool's mousemove
// leaves the pointer where it is on Xvfb.)
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "park_pointer: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  XWarpPointer(display, None, RootWindow(display, screen), 0, 0, 0, 0,
               DisplayWidth(display, screen) - 1, DisplayHeight(display, screen) - 1);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
