// The settings file on a POSIX system.
#include "SettingsFilePosix.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "SettingsDocument.h"
#include "SettingsFile.h"

namespace settings_file {

namespace {

// What a path that is not a plain file is, in words.
std::string NotAFile(const std::string& path, mode_t mode) {
  const char* kind = S_ISFIFO(mode)                   ? "a named pipe"
                     : S_ISSOCK(mode)                 ? "a socket"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                      : "something else";
  return path + " is " + kind + ", not a file";
}

std::string Folder(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file `path` names once every link on the way is followed; 0 or the
// reason it cannot be found (a loop of links). A link to nothing names the
// file it would point to, which a save then creates.
int FollowLinks(std::string* path) {
  for (int hops = 0; hops < 40; ++hops) {
    char target[4096];
    const ssize_t length = readlink(path->c_str(), target, sizeof target);
    if (length < 0) return errno == EINVAL || errno == ENOENT ? 0 : errno;
    if (length == sizeof target) return ENAMETOOLONG;
    const std::string next(target, static_cast<std::size_t>(length));
    *path = next[0] == '/' ? next : Folder(*path) + "/" + next;
  }
  return ELOOP;
}

// Creates a file of its own beside `path`, readable and writable as a new
// file of the user's is (the umask applies), and returns its descriptor
// (or -1 with errno set).
int CreateBeside(const std::string& path, std::string* name, const PosixCalls& calls) {
  std::random_device entropy;
  std::mt19937 random(entropy());
  const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix(".XXXXXX");
    for (std::size_t i = 1; i < suffix.size(); ++i) suffix[i] = letters[random() % 62];
    *name = path + suffix;
    const int fd = calls.open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

Stamp StampOfStat(const struct stat& file) {
  Stamp stamp;
  if (!S_ISREG(file.st_mode)) return stamp;
  stamp.file = true;
  stamp.volume = static_cast<std::uint64_t>(file.st_dev);
  stamp.id = static_cast<std::uint64_t>(file.st_ino);
  stamp.size = static_cast<std::uint64_t>(file.st_size);
  stamp.modified = static_cast<std::int64_t>(file.st_mtim.tv_sec) * 1000000000 +
                   static_cast<std::int64_t>(file.st_mtim.tv_nsec);
  return stamp;
}

int WriteAll(int fd, const char* bytes, std::size_t size, const PosixCalls& calls) {
  while (size > 0) {
    const ssize_t written = calls.write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace

Stamp StampOf(const std::string& path) {
  struct stat file;
  if (stat(path.c_str(), &file) != 0) return Stamp();
  return StampOfStat(file);
}

Text Read(const std::string& path) {
  TextKeeper keeper;
  struct stat file;
  if (stat(path.c_str(), &file) != 0) {
    // Nothing there (or a file where a folder should be): nothing to read,
    // and a save says what is wrong.
    return keeper.Finish(0, errno != ENOENT && errno != ENOTDIR ? errno : 0);
  }
  // Not a file: nothing to read, and a save says why it cannot be made.
  if (!S_ISREG(file.st_mode)) return keeper.Finish(0, 0);
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return keeper.Finish(0, errno);
  if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
    close(fd);
    return keeper.Finish(0, 0);
  }
  int error = 0;
  std::vector<char> buffer(64 * 1024);
  while (keeper.Wanted() > 0) {
    const ssize_t got = ::read(fd, buffer.data(), std::min(buffer.size(), keeper.Wanted()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    keeper.Take(buffer.data(), static_cast<std::size_t>(got));
  }
  close(fd);
  Text text = keeper.Finish(static_cast<std::uint64_t>(file.st_size), error);
  text.stamp = StampOfStat(file);
  return text;
}

const PosixCalls& SystemCalls() {
  static const PosixCalls calls{
      [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
      [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
      [](int fd, const void* bytes, std::size_t size) { return ::write(fd, bytes, size); },
      [](int fd) { return ::fsync(fd); },
      [](int fd) { return ::close(fd); },
      [](const char* from, const char* to) { return ::rename(from, to); },
      [](const char* path) { return ::unlink(path); },
  };
  return calls;
}

Failure Replace(const std::string& path, std::string_view bytes, Stamp* replaced) {
  return Replace(path, bytes, SystemCalls(), replaced);
}

Failure Replace(const std::string& path, std::string_view bytes, const PosixCalls& calls,
                Stamp* replaced) {
  Failure failure;
  std::string file = path;
  failure.error = FollowLinks(&file);
  if (failure.error) return failure;
  struct stat there;
  if (lstat(file.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
    if (S_ISDIR(there.st_mode)) {
      failure.error = EISDIR;
    } else {
      failure.notAFile = NotAFile(file, there.st_mode);
    }
    return failure;
  }

  std::string temporary;
  const int fd = CreateBeside(file, &temporary, calls);
  if (fd < 0) {
    failure.error = errno;
    return failure;
  }
  int error = 0;
  // The new file takes the old one's permissions.
  struct stat old;
  if (stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      calls.fchmod(fd, old.st_mode & 07777) != 0)
    error = errno;
  if (!error) error = WriteAll(fd, bytes.data(), bytes.size(), calls);
  if (!error && calls.fsync(fd) != 0) error = errno;
  // The new file's stamp, which its rename into place keeps.
  struct stat written;
  const Stamp stamp = !error && fstat(fd, &written) == 0 ? StampOfStat(written) : Stamp();
  if (calls.close(fd) != 0 && !error) error = errno;
  if (!error && calls.rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error) {
    calls.unlink(temporary.c_str());
    failure.error = error;
    return failure;
  }

  const int folder = calls.open(Folder(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (folder < 0) {
    failure.error = errno;
    return failure;
  }
  // Some file systems cannot sync a folder (EINVAL): theirs is the best
  // there is.
  if (calls.fsync(folder) != 0 && errno != EINVAL) error = errno;
  calls.close(folder);
  failure.error = error;
  if (replaced) *replaced = stamp;
  return failure;
}

}  // namespace settings_file

namespace settings_file {

bool MakeFolderOf(const std::string& file) {
  const std::string path = Folder(file);
  struct stat there;
  if (stat(path.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) return true;
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string folder = path.substr(0, at);
    if (!folder.empty() && (stat(folder.c_str(), &there) != 0 || !S_ISDIR(there.st_mode)) &&
        mkdir(folder.c_str(), 0700) != 0)
      return false;
    if (at == std::string::npos) return true;
  }
}

std::string ErrorText(int error) {
  char buffer[1024];
  // GNU's strerror_r, which may answer with a text of its own.
  return strerror_r(error, buffer, sizeof buffer);
}

// The program never sets a locale: the C library's classes are the C
// locale's, ASCII alone.
bool IsWideSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsWideAlnum(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool EnvironmentValue(const std::string& name, std::string* value) {
  const char* const set = name.empty() ? nullptr : std::getenv(name.c_str());
  if (!set) return false;
  *value = set;
  return true;
}

const char* const kLineEnd = "\n";

}  // namespace settings_file
