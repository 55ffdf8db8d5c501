#pragma once

#include <sys/types.h>

#include <map>

// CPU time of another process and of its threads, and of the machine.

struct ThreadTime {
  double seconds = 0;  // CPU time
  long runs = 0;       // times it was put on a CPU
};

// From /proc/<pid>/task/<tid>/schedstat (nanoseconds); from the clock-tick
// counts in .../stat when the kernel keeps no scheduler statistics.
ThreadTime ReadThreadTime(pid_t pid, pid_t tid);

// The machine's busy CPU time (all processes), from /proc/stat. The kernel
// samples it at the timer tick, so it shows sustained load such as a build
// running alongside but misses short wake-ups like the engine's.
struct MachineTime {
  unsigned long long busy = 0, total = 0;
};

MachineTime ReadMachineTime();

// Busy CPUs between two readings, e.g. 0.4 of 2.
double BusyCpus(const MachineTime& a, const MachineTime& b);

struct CpuSnapshot {
  double wall = 0;
  double process = 0;  // every thread the process ever had, exited ones too
  ThreadTime worker;   // the thread `worker` given to TakeSnapshot
  long otherRuns = 0;
  std::map<pid_t, long> runs;  // every thread's, the worker's included
  MachineTime machine;
};

// A process's CPU time, and that of its thread `worker` (0 for none); for
// `pid` 0, the wall clock and the machine's time alone.
CpuSnapshot TakeSnapshot(pid_t pid, pid_t worker = 0);
