/*
 * Searches the direct children of the root window for one that carries the wanted process id and
 * is viewable, and stops at the first match in the order the server lists them.
 */
#include "ShownWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

bool BelongsTo(Display* display, Window window, Atom pidAtom, pid_t pid) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  // A window without the property gives success with no items, so the count is checked before the
  // value is read.
  const bool same = XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                       &format, &items, &after, &data) == Success &&
                    data && items == 1 &&
                    *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
  if (data) XFree(data);
  return same;
}

}  // namespace

unsigned long ShownWindowOf(Display* display, pid_t pid) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    return 0;
  }
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (BelongsTo(display, children[i], pidAtom, pid) &&
        XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable) {
      found = children[i];
    }
  }
  if (children) XFree(children);
  return found;
}
