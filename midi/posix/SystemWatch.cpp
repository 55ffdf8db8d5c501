#include "SystemWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

void ClosePipe(int (&fds)[2]) {
  for (int& fd : fds) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

bool Counts(const SystemWatch::Folder& folder, const char* name) {
  return folder.exact ? folder.prefix == name
                      : std::strncmp(name, folder.prefix.c_str(), folder.prefix.size()) == 0;
}

}  // namespace

bool SystemWatch::Start(Rules rules, bool seekNow) {
  if (m_thread.Running() || pipe2(m_seekPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  m_rules = std::move(rules);
  m_seekAtStart = seekNow;
  if (!m_thread.Start([this](int stopFd) { Run(stopFd); })) {
    ClosePipe(m_seekPipe);
    return false;
  }
  m_seekWrite = m_seekPipe[1];
  // A seek asked for while the pipe was being made.
  if (m_seekAsked.exchange(false)) Seek();
  return true;
}

void SystemWatch::Seek() {
  m_seekAsked = true;
  const int fd = m_seekWrite.load();
  if (fd < 0) return;
  m_seekAsked = false;
  const char seek = 1;
  while (write(fd, &seek, 1) < 0 && errno == EINTR) {
  }
}

void SystemWatch::Stop() {
  m_seekWrite = -1;
  m_thread.Stop();
  ClosePipe(m_seekPipe);
  m_seekAsked = false;
}

void SystemWatch::Run(int stopFd) {
  const std::vector<Folder>& folders = m_rules.folders;
  // The folders are watched only while seeking: once the system is open,
  // other programs' files made there wake nothing.
  int notify = -1;
  std::vector<int> watches(folders.size(), -1);
  auto unwatch = [&] {
    if (notify >= 0) close(notify);
    notify = -1;
    watches.assign(folders.size(), -1);
  };
  // A folder that is not there yet (or went) is watched once it is back:
  // its coming counts in the folder above it.
  auto watchMissing = [&] {
    if (notify < 0) notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (std::size_t i = 0; notify >= 0 && i < folders.size(); ++i) {
      if (watches[i] >= 0) continue;
      const std::uint32_t events = folders[i].events ? folders[i].events : IN_CREATE | IN_MOVED_TO;
      watches[i] = inotify_add_watch(notify, folders[i].path.c_str(), events | IN_ONLYDIR);
    }
  };
  // Each try after a failed one is due at a fixed time, since other files
  // made in the folders (other clients' sockets, say) wake the poll but
  // must not put it off.
  using Clock = std::chrono::steady_clock;
  bool seeking = m_seekAtStart;
  bool firstLook = seeking;
  int failedTries = 0;
  bool tryDue = false;
  Clock::time_point due = Clock::now();
  for (;;) {
    // Looked at after the watches are set: what came before is found here.
    if (seeking) watchMissing();
    if (firstLook) {
      firstLook = false;
      tryDue = !m_rules.mayBeThere || m_rules.mayBeThere();
      due = Clock::now();
    }
    if (seeking && tryDue && Clock::now() >= due) {
      if (m_rules.tryOpen()) {
        seeking = tryDue = false;
        failedTries = 0;
        unwatch();
      } else {
        ++failedTries;
        const int delay = m_rules.retryDelayMs ? m_rules.retryDelayMs(failedTries) : -1;
        tryDue = delay >= 0;
        due = Clock::now() + std::chrono::milliseconds(delay);
      }
    }
    int timeout = -1;
    if (seeking && tryDue) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
      timeout = left > 0 ? int(left) : 0;
    }
    pollfd fds[3] = {{stopFd, POLLIN, 0}, {m_seekPipe[0], POLLIN, 0}, {notify, POLLIN, 0}};
    const int ready = poll(fds, notify < 0 ? 2 : 3, timeout);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      char bytes[16];
      while (read(m_seekPipe[0], bytes, sizeof bytes) > 0) {
      }
      if (!seeking && m_rules.onSeek) m_rules.onSeek();
      seeking = firstLook = true;
      failedTries = 0;
    }
    if (notify >= 0 && (fds[2].revents & POLLIN)) {
      ForEachNotification(notify, [&](const inotify_event& event) {
        for (std::size_t i = 0; i < folders.size(); ++i) {
          if (event.wd != watches[i]) continue;
          if (event.mask & IN_IGNORED) {
            watches[i] = -1;
          } else if (seeking && event.len > 0 && Counts(folders[i], event.name)) {
            tryDue = true;
            failedTries = 0;
            due = Clock::now();
          }
        }
      });
    }
  }
  unwatch();
}
