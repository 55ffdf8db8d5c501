#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "SettingsFile.h"

namespace settings_file {

// The calls that Replace makes to change what is on disk, as a table:
// a test wraps them to see the order of the steps, or makes one of them
// fail. Each is called as the system's function of that name would be, and
// answers as it does (errno set on failure).
struct PosixCalls {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<int(int fd, mode_t mode)> fchmod;
  std::function<ssize_t(int fd, const void* bytes, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  std::function<int(const char* from, const char* to)> rename;
  std::function<int(const char* path)> unlink;
};

// The system's own calls.
const PosixCalls& SystemCalls();

// Replace, making its changes through `calls`.
Failure Replace(const std::string& path, std::string_view bytes, const PosixCalls& calls,
                Stamp* replaced = nullptr);

}  // namespace settings_file
