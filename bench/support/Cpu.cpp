/*
 * Reads CPU use from Linux's /proc and the process CPU clock, as running totals that tell
 * something only as the difference of two readings. TakeSnapshot gathers them one after another,
 * wall clock first, so they do not share one instant; with pid 0 it stops after the machine's
 * time.
 */
#include "Cpu.h"

#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "Processes.h"

ThreadTime ReadThreadTime(pid_t pid, pid_t tid) {
  ThreadTime t;
  const std::string base = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid);
  std::ifstream sched(base + "/schedstat");
  unsigned long long run = 0, wait = 0, slices = 0;
  if (sched >> run >> wait >> slices) {
    t.seconds = run * 1e-9;
    t.runs = static_cast<long>(slices);
    return t;
  }
  // Fields 14 and 15 of the file: user and system time.
  const std::vector<std::string> f = ThreadStatFields(pid, tid);
  if (f.size() < 13) return t;
  // Index 11 is field 14, as the list starts at field 3. `runs` stays 0 on this path.
  const unsigned long long utime = std::strtoull(f[11].c_str(), nullptr, 10);
  const unsigned long long stime = std::strtoull(f[12].c_str(), nullptr, 10);
  t.seconds = double(utime + stime) / sysconf(_SC_CLK_TCK);
  return t;
}

MachineTime ReadMachineTime() {
  std::ifstream stat("/proc/stat");
  std::string cpu;
  MachineTime t;
  stat >> cpu;
  unsigned long long v;
  // Stops before the guest columns, which the kernel already counts in user and nice.
  for (int i = 0; i < 8 && stat >> v; ++i) {
    t.total += v;
    if (i != 3 && i != 4) t.busy += v;  // not idle, not iowait
  }
  return t;
}

double BusyCpus(const MachineTime& a, const MachineTime& b) {
  // Without a tick in between there is no ratio. Otherwise 40 busy of 200 ticks on 2 CPUs give
  // 0.4.
  if (b.total <= a.total) return NAN;
  return double(b.busy - a.busy) / double(b.total - a.total) * std::thread::hardware_concurrency();
}

CpuSnapshot TakeSnapshot(pid_t pid, pid_t worker) {
  CpuSnapshot s;
  s.wall = EngineClock();
  s.machine = ReadMachineTime();
  if (pid <= 0) return s;
  clockid_t clock;
  timespec ts{};
  if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &ts) == 0)
    s.process = ts.tv_sec + ts.tv_nsec * 1e-9;
  for (pid_t tid : ThreadIds(pid)) {
    const ThreadTime t = ReadThreadTime(pid, tid);
    s.runs[tid] = t.runs;
    if (tid == worker)
      s.worker = t;
    else
      s.otherRuns += t.runs;
  }
  return s;
}
