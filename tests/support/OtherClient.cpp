#include "OtherClient.h"

#include <X11/Xlib.h>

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
  XSync(AsDisplay(m_display), False);
}
