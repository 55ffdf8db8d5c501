#include <sys/resource.h>
#include <sys/select.h>

#include "FileLimit.h"

void RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  // Far more than the program ever opens, and no further: a library that
  // waits with select() cannot take a file numbered beyond it.
  rlim_t wanted = FD_SETSIZE;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) wanted = limit.rlim_max;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  setrlimit(RLIMIT_NOFILE, &limit);
}
