#include "XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "Spawn.h"

XvfbDisplay::XvfbDisplay() {
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string fd = std::to_string(fds[1]);
  // A test at double scale needs a screen twice as large.
  const char* screen = std::getenv("FRETLANE_XVFB_SCREEN");
  if (screen == nullptr) screen = "1280x1024x24";
  std::vector<const char*> argv = {"Xvfb", "-displayfd", fd.c_str(), "-screen",  "0",
                                   screen, "-nolisten",  "tcp",      "-noreset", nullptr};
  m_pid = SpawnChild(argv.data(), false, fds[0]);
  close(fds[1]);
  if (m_pid < 0) {
    close(fds[0]);
    return;
  }
  // Xvfb writes the display number once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return;
  m_name = ":" + number;
  setenv("DISPLAY", m_name.c_str(), 1);
  // Keep GTK from looking for an accessibility bus that is not there.
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GTK_A11Y", "none", 1);
}

XvfbDisplay::~XvfbDisplay() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  waitpid(m_pid, nullptr, 0);
}
