#include "OtherClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

std::vector<std::string> OtherClient::AtomNames(unsigned long window, const char* property) const {
  Display* display = AsDisplay(m_display);
  std::vector<std::string> names;
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False,
                         XA_ATOM, &type, &format, &items, &after, &data) == Success &&
      data && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < items; ++i) {
      char* name = XGetAtomName(display, atoms[i]);
      if (name) {
        names.emplace_back(name);
        XFree(name);
      }
    }
  }
  if (data) XFree(data);
  return names;
}

long OtherClient::MotifFunctions(unsigned long window) const {
  Display* display = AsDisplay(m_display);
  const Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  long functions = -1;
  // flags, functions, decorations, input mode, status; bit 0 of the flags
  // says the functions are given.
  if (XGetWindowProperty(display, window, hints, 0, 5, False, AnyPropertyType, &type, &format,
                         &items, &after, &data) == Success &&
      data && format == 32 && items >= 2) {
    const auto* fields = reinterpret_cast<const long*>(data);
    if (fields[0] & 1) functions = fields[1];
  }
  if (data) XFree(data);
  return functions;
}

bool OtherClient::FixedSize(unsigned long window) const {
  XSizeHints hints;
  long supplied = 0;
  if (!XGetWMNormalHints(AsDisplay(m_display), window, &hints, &supplied)) return false;
  return (hints.flags & PMinSize) && (hints.flags & PMaxSize) &&
         hints.min_width == hints.max_width && hints.min_height == hints.max_height;
}
