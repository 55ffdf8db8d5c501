/*
 * Opens a second X connection, separate from the tested program's, and uses it to find, read,
 * destroy or cut off that program's windows. The window ids that WindowOf yields are what the
 * other methods take. The methods pass the display straight to Xlib, so Connected() must hold
 * before they are called. The property readers copy what they need into their results and free
 * Xlib's buffers before returning.
 */
#include "OtherClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "ShownWindow.h"

namespace {

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

}  // namespace

OtherClient::OtherClient() : m_display(XOpenDisplay(nullptr)) {}

OtherClient::~OtherClient() {
  if (m_display) XCloseDisplay(AsDisplay(m_display));
}

unsigned long OtherClient::WindowOf(pid_t pid) const {
  return ShownWindowOf(AsDisplay(m_display), pid);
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
  // XKillClient only queues a request; the sync sends it and waits until the server has processed
  // it, so the cut is made when this returns.
  XSync(AsDisplay(m_display), False);
}

std::vector<std::string> OtherClient::AtomNames(unsigned long window, const char* property) const {
  Display* display = AsDisplay(m_display);
  std::vector<std::string> names;
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 64 atoms are read. Xlib hands format 32 data over
  // as an array of longs, which is why it can be read as Atom.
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
    // Flags 3 with functions 10 gives 10; flags 2 sets no functions, so the result stays -1.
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
  // A size field means something only when its flag is set, so both flags are checked before the
  // sizes are compared.
  return (hints.flags & PMinSize) && (hints.flags & PMaxSize) &&
         hints.min_width == hints.max_width && hints.min_height == hints.max_height;
}

std::string OtherClient::Title(unsigned long window) const {
  Display* display = AsDisplay(m_display);
  std::string title;
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  // 256 units of four bytes: a title beyond 1024 bytes is cut there.
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 256,
                         False, XInternAtom(display, "UTF8_STRING", False), &type, &format, &items,
                         &after, &data) == Success &&
      data && format == 8) {
    title.assign(reinterpret_cast<const char*>(data), items);
  }
  if (data) XFree(data);
  return title;
}
