#include "Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// In the child, right after the fork: only async-signal-safe calls.
void BecomeChildOf(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);
  // A group of its own, which keeps it in this process's session: jackd
  // makes itself a session leader when it can, and a kernel that schedules
  // each session as one group (autogroup) then weighs the server's threads
  // against everything in our session together. Under load its request
  // thread can then wait seconds for a processor, and every client's open,
  // connect and close with it.
  setpgid(0, 0);
}

}  // namespace

pid_t SpawnChild(const char* const* argv, bool quiet, int closeFd, const char* errorLog) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  BecomeChildOf(parent);
  if (closeFd >= 0) close(closeFd);
  const int null = open("/dev/null", O_WRONLY);
  const int log = errorLog ? open(errorLog, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  if (log >= 0) dup2(log, 2);
  if (null >= 0) {
    if (log < 0) dup2(null, 2);
    if (quiet) dup2(null, 1);
    close(null);
  }
  if (log >= 0) close(log);
  execvp(argv[0], const_cast<char* const*>(argv));
  _exit(127);
}

pid_t SpawnWithoutStandardFiles(const char* const* argv) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  BecomeChildOf(parent);
  for (int fd = 0; fd <= 2; ++fd) close(fd);
  execvp(argv[0], const_cast<char* const*>(argv));
  _exit(127);
}
