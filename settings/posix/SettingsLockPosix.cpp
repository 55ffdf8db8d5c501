#include "SettingsLockPosix.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// Makes `path` and the folders above it as needed, each private to the user
// (as a fresh account's configuration folder is made).
void MakeFolders(const std::string& path) {
  for (std::string::size_type slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (slash == std::string::npos) return;
  }
}

std::string ReadAll(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

SettingsLock::SettingsLock(std::string folder, std::string name)
    : m_folder(std::move(folder)), m_name(std::move(name)) {}

SettingsLock::~SettingsLock() {
  if (m_fd >= 0) close(m_fd);
}

SettingsLock::State SettingsLock::TryLock() {
  if (m_fd >= 0) return State::Held;
  MakeFolders(m_folder);
  const std::string path = m_folder + "/" + m_name;
  int fd = -1;
  // Only a plain file is taken as the lock file; anything else in its
  // place (a pipe, a device, a link) is left alone and the folder locked
  // instead.
  struct stat file;
  const bool plain = lstat(path.c_str(), &file) != 0 ? errno == ENOENT : S_ISREG(file.st_mode);
  if (plain) {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    // A lock file that cannot be written (a read-only home) locks as well.
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode))) {
      close(fd);
      fd = -1;
    }
  }
  if (fd < 0) fd = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return State::Unavailable;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const bool busy = errno == EWOULDBLOCK;
    if (busy && fstat(fd, &file) == 0) {
      m_busyDevice = file.st_dev;
      m_busyInode = file.st_ino;
    }
    close(fd);
    return busy ? State::Busy : State::Unavailable;
  }
  m_fd = fd;
  return State::Held;
}

pid_t SettingsLock::Holder() const {
  if (m_busyInode == 0) return 0;
  return HolderIn(ReadAll("/proc/locks"), major(m_busyDevice), minor(m_busyDevice),
                  static_cast<unsigned long>(m_busyInode));
}

pid_t SettingsLock::HolderIn(const std::string& table, unsigned major, unsigned minor,
                             unsigned long inode) {
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:02:1311 0 EOF"; a process waiting
    // for the lock has "->" before its kind.
    std::istringstream words(line);
    std::string number, kind, mode, access, pid, file;
    if (!(words >> number >> kind) || kind == "->") continue;
    if (kind != "FLOCK" || !(words >> mode >> access >> pid >> file)) continue;
    unsigned fileMajor = 0, fileMinor = 0;
    unsigned long fileInode = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%lu", &fileMajor, &fileMinor, &fileInode) != 3) continue;
    if (fileMajor != major || fileMinor != minor || fileInode != inode) continue;
    const long holder = std::strtol(pid.c_str(), nullptr, 10);
    if (holder > 0) return static_cast<pid_t>(holder);
  }
  return 0;
}

void SettingsLock::PlaceFor(const std::string& file, std::string* folder, std::string* name) {
  std::string path = file;
  char resolved[PATH_MAX];
  if (realpath(file.c_str(), resolved)) path = resolved;
  const std::string::size_type slash = path.rfind('/');
  *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string::size_type dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  *name = base + ".lock";
}

std::string ProcessName(pid_t pid) {
  std::string name = ReadAll(("/proc/" + std::to_string(pid) + "/comm").c_str());
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}
