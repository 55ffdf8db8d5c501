#pragma once

#include <sys/types.h>

// Starts argv[0] (searched on PATH) as a child that is killed when this
// process dies, however it dies, so no server outlives its test. Standard
// error goes to the file `errorLog` when given, else to /dev/null, and
// standard output to /dev/null when `quiet`; `closeFd`, when not -1, is
// closed in the child. The child leads a process group of its own in this
// process's session. Returns the pid, or -1.
pid_t SpawnChild(const char* const* argv, bool quiet, int closeFd = -1,
                 const char* errorLog = nullptr);

// As SpawnChild, with standard input, output and error closed, as some
// launchers start a program.
pid_t SpawnWithoutStandardFiles(const char* const* argv);
