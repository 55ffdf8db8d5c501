// fretlaned --learn beside a running copy: this terminal learns the guitar
// through that copy, which keeps its ports and sends nothing meanwhile.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "Box.h"
#include "BoxSignals.h"
#include "SettingsLockPosix.h"

namespace {

// Writes all of `bytes` to `fd`; false when they cannot go.
bool Pass(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote =
        fd == STDOUT_FILENO ? write(fd, bytes, size) : send(fd, bytes, size, MSG_NOSIGNAL);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

int LearnThroughRunningCopy(const SettingsLock& lock) {
  const pid_t holder = lock.Holder();
  const std::string path = LearnSocketPath(lock);
  sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    std::fprintf(stderr, "fretlaned: %s is too long a path for a socket\n", path.c_str());
    return 1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&address),
              static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1)) != 0) {
    const int error = errno;
    std::fprintf(stderr,
                 "fretlaned: another copy plays from these settings, and cannot be asked to "
                 "learn the guitar (%s: %s)%s\n",
                 path.c_str(), std::strerror(error),
                 error == EACCES ? ": run this as the user it runs as" : "");
    if (fd >= 0) close(fd);
    return 1;
  }
  // The one answering is the copy holding the lock, not some other program
  // in its place.
  ucred peer{};
  socklen_t size = sizeof peer;
  if (holder > 0 &&
      (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid != holder)) {
    std::fprintf(stderr, "fretlaned: %s is not the running copy's (process %ld)\n", path.c_str(),
                 static_cast<long>(holder));
    close(fd);
    return 1;
  }

  const int signals = box_signals::WaitFd();
  pollfd waits[3] = {{signals, POLLIN, 0}, {fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  bool typing = true;
  int status = 0;
  char bytes[4096];
  while (!box_signals::Requested()) {
    waits[2].fd = typing ? STDIN_FILENO : -1;
    if (poll(waits, 3, -1) < 0) {
      if (errno == EINTR) continue;
      status = 1;
      break;
    }
    if (waits[0].revents && box_signals::TakeRequest()) break;
    if (waits[1].revents) {
      const ssize_t got = read(fd, bytes, sizeof bytes);
      if (got < 0 && errno == EINTR) continue;
      // The running copy ended learning (or ended itself).
      if (got <= 0) break;
      if (!Pass(STDOUT_FILENO, bytes, static_cast<std::size_t>(got))) {
        status = 1;
        break;
      }
    }
    if (typing && waits[2].revents) {
      const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // Nothing more will be typed: the running copy hears the end, and
        // changes nothing.
        shutdown(fd, SHUT_WR);
        typing = false;
        continue;
      }
      if (!Pass(fd, bytes, static_cast<std::size_t>(got))) break;
    }
  }
  // Ctrl+C: the connection closes, and with it learning, changing nothing.
  if (box_signals::Requested()) {
    std::fputs("Cancelled: nothing changed.\n", stdout);
    status = 130;
  }
  close(fd);
  std::fflush(stdout);
  return status;
}
