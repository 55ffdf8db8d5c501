#include "OneCopyPosix.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

// Connections taken in one go: a flood of them must not keep the window's
// thread from everything else.
constexpr int kRequestsPerTurn = 32;

// A socket address for `name` in the folder `folder`. A path too long for
// an address reaches the folder through its descriptor instead, which
// `*folderFd` then holds (the caller closes it).
bool Address(const std::string& folder, const char* name, sockaddr_un* address, socklen_t* length,
             int* folderFd) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  std::string path = folder + "/" + name;
  if (path.size() >= sizeof address->sun_path) {
    *folderFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (*folderFd < 0) return false;
    path = "/proc/self/fd/" + std::to_string(*folderFd) + "/" + name;
    if (path.size() >= sizeof address->sun_path) return false;
  }
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

// Requests from other copies, on the window's thread.
class RequestHandler : public wxEventLoopSourceHandler {
 public:
  RequestHandler(PosixOneCopy& copy, std::function<void()> comeToFront)
      : m_copy(copy), m_comeToFront(std::move(comeToFront)) {}
  void OnReadWaiting() override {
    if (m_copy.TakeRequests() > 0) m_comeToFront();
  }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}

 private:
  PosixOneCopy& m_copy;
  std::function<void()> m_comeToFront;
};

}  // namespace

std::unique_ptr<OneCopy> OneCopy::For(const std::string& folder) {
  return std::make_unique<PosixOneCopy>(folder);
}

PosixOneCopy::PosixOneCopy(std::string folder)
    : m_folder(std::move(folder)),
      m_socketPath(m_folder + "/" + kSocketName),
      m_lock(m_folder, kLockName) {}

PosixOneCopy::~PosixOneCopy() {
  // The event loop lets go of the socket before it closes.
  m_source.reset();
  if (m_listener >= 0) {
    close(m_listener);
    // With the lock still held, the socket in the folder is this copy's.
    unlink(m_socketPath.c_str());
  }
  // m_lock is released after this, with the socket gone.
}

OneCopy::Lock PosixOneCopy::TryLock() {
  switch (m_lock.TryLock()) {
    case SettingsLock::State::Held:
      return Lock::Held;
    case SettingsLock::State::Busy:
      return Lock::Busy;
    case SettingsLock::State::Unavailable:
      break;
  }
  return Lock::Unavailable;
}

int PosixOneCopy::Listen() {
  if (!m_lock.Held() || m_listener >= 0) return m_listener;
  struct stat old;
  if (lstat(m_socketPath.c_str(), &old) == 0) {
    // Something of the user's own under that name is not touched.
    if (!S_ISSOCK(old.st_mode)) return -1;
    // Left by a copy that ended without tidying up: with the lock held,
    // nobody else listens there.
    unlink(m_socketPath.c_str());
  }
  sockaddr_un address;
  socklen_t length = 0;
  int folderFd = -1;
  int fd = -1;
  if (Address(m_folder, kSocketName, &address, &length, &folderFd)) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool bound = false;
    // Private to the user before it listens: until then, nobody can
    // connect.
    const bool ok = fd >= 0 &&
                    (bound = bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) &&
                    chmod(address.sun_path, 0600) == 0 && listen(fd, 16) == 0;
    if (!ok) {
      if (bound) unlink(m_socketPath.c_str());
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }
  if (folderFd >= 0) close(folderFd);
  m_listener = fd;
  return m_listener;
}

bool PosixOneCopy::HearRequests(std::function<void()> comeToFront) {
  if (m_source) return true;
  if (Listen() < 0) return false;
  auto handler = std::make_unique<RequestHandler>(*this, std::move(comeToFront));
  m_source.reset(wxEventLoopBase::AddSourceForFD(m_listener, handler.get(), wxEVENT_SOURCE_INPUT));
  if (m_source) m_handler = std::move(handler);
  return m_source != nullptr;
}

int PosixOneCopy::TakeRequests() {
  int requests = 0;
  for (int taken = 0; m_listener >= 0 && taken < kRequestsPerTurn; ++taken) {
    const int connection = accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;  // none left
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
        peer.uid == geteuid()) {
      ++requests;
      const char answer = 'r';
      // The asking copy waits for this byte; nothing is read back.
      (void)!send(connection, &answer, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    close(connection);
  }
  return requests;
}

std::string PosixOneCopy::Unreachable() const {
  std::string why;
  struct stat there;
  if (lstat(m_socketPath.c_str(), &there) == 0) {
    if (!S_ISSOCK(there.st_mode)) why = m_socketPath + " is not a socket";
  } else if (errno != ENOENT) {
    why = m_socketPath + ": " + std::strerror(errno);
  }
  // A socket is made (or one left behind replaced) only where this user may
  // write; the same test the system makes, with the same rights.
  if (why.empty() && faccessat(AT_FDCWD, m_folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    why = m_folder + " cannot hold " + kSocketName + " (" + std::strerror(errno) + ")";
  if (why.empty()) return why;
  return "Fretlane is already running, but cannot be brought to the front from here: " + why + ".";
}

bool PosixOneCopy::AskToRaise(int timeoutMs) const {
  sockaddr_un address;
  socklen_t length = 0;
  int folderFd = -1;
  bool answered = false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd >= 0 && Address(m_folder, kSocketName, &address, &length, &folderFd) &&
      connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd wait{fd, POLLIN, 0};
      const int ready = poll(&wait, 1, left > 0 ? static_cast<int>(left) : 0);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 1) {
        char answer = 0;
        answered = recv(fd, &answer, 1, 0) == 1;
      }
      break;
    }
  }
  if (folderFd >= 0) close(folderFd);
  if (fd >= 0) close(fd);
  return answered;
}
