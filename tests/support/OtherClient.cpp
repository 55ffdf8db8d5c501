#include "OtherClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

}  // namespace

OtherClient::OtherClient() : m_display(XOpenDisplay(nullptr)) {}

OtherClient::~OtherClient() {
  if (m_display) XCloseDisplay(AsDisplay(m_display));
}

unsigned long OtherClient::WindowOf(pid_t pid) const {
  Display* display = AsDisplay(m_display);
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    return 0;
  }
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data && items == 1 && *reinterpret_cast<unsigned long*>(data) == unsigned(pid)) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
    }
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return found;
}

void OtherClient::Destroy(unsigned long window) const {
  // A round trip first: the server has had its turn with what the window's
  // own program sent before.
  XSync(AsDisplay(m_display), False);
  XDestroyWindow(AsDisplay(m_display), window);
  XSync(AsDisplay(m_display), False);
}

void OtherClient::KillClient(unsigned long window) const {
  XKillClient(AsDisplay(m_display), window);
  XSync(AsDisplay(m_display), False);
}
