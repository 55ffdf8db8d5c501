#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

// The ids of a process's threads.
std::set<pid_t> ThreadIds(pid_t pid);

// The fields of /proc/<pid>/task/<tid>/stat after the thread's name: the
// first is the file's field 3 (the state). Empty when it cannot be read.
std::vector<std::string> ThreadStatFields(pid_t pid, pid_t tid);

// A "kB" field of /proc/<pid>/status (VmRSS, VmHWM), or -1.
long StatusKb(pid_t pid, const char* field);

// The realtime priorities of a process's threads that have one, highest
// first, e.g. "5, 5, 3"; "none" when no thread has.
std::string RealtimePriorities(pid_t pid);

// Processes that keep the processors busy (shell loops), as a game does,
// until destroyed.
class BusyProcesses {
 public:
  explicit BusyProcesses(int count);
  ~BusyProcesses();
  BusyProcesses(const BusyProcesses&) = delete;
  BusyProcesses& operator=(const BusyProcesses&) = delete;

 private:
  std::vector<pid_t> m_pids;
};
