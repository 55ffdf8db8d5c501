/*
 * Runs a function on a thread that a byte written to a pipe tells to return, and drains inotify
 * descriptors.
 */
#include "StoppableThread.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

void ClosePipe(int (&fds)[2]) {
  for (int& fd : fds) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace

bool StoppableThread::Start(std::function<void(int stopFd)> run) {
  if (m_thread.joinable() || pipe2(m_pipe, O_CLOEXEC) != 0) return false;
  try {
    m_thread = std::thread(std::move(run), m_pipe[0]);
  } catch (const std::system_error& error) {
    ClosePipe(m_pipe);
    // Set after the pipe is closed, since close may overwrite errno.
    errno = error.code().value();
    return false;
  }
  return true;
}

void StoppableThread::Stop() {
  if (!m_thread.joinable()) return;
  const char stop = 1;
  while (write(m_pipe[1], &stop, 1) < 0 && errno == EINTR) {
  }
  // Joined before closing, as the thread may still be waiting on the read end.
  m_thread.join();
  ClosePipe(m_pipe);
}

void ForEachNotification(int notify, const std::function<void(const inotify_event&)>& each) {
  alignas(inotify_event) char buffer[4096];
  ssize_t length;
  while ((length = read(notify, buffer, sizeof buffer)) > 0) {
    for (const char* at = buffer; at < buffer + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // Events vary in size: a 16-byte header with len 16 advances 32 bytes.
      at += sizeof(inotify_event) + event->len;
      each(*event);
    }
  }
}
