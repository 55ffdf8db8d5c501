/*
 * Reads thread and memory figures from the text files under /proc, and runs shell loops as load.
 * `RealtimePriorities` joins the readers: it lists the threads, then reads each one's stat. A
 * thread may end between the two steps, so a file that cannot be read gives an empty result, which
 * is passed over.
 */
#include "Processes.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/Spawn.h"

std::set<pid_t> ThreadIds(pid_t pid) {
  std::set<pid_t> ids;
  const std::string path = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ids.insert(static_cast<pid_t>(std::atoi(entry->d_name)));
    }
    closedir(dir);
  }
  return ids;
}

long StatusKb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  }
  return -1;
}

std::vector<std::string> ThreadStatFields(pid_t pid, pid_t tid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The name stands in parentheses and may itself hold ')' or spaces, so the last ')' ends it: "7
  // (a) b) S 1" gives "S" and "1".
  const auto close = text.rfind(')');
  if (close == std::string::npos || close + 2 > text.size()) return {};
  std::istringstream fields(text.substr(close + 2));
  return {std::istream_iterator<std::string>(fields), {}};
}

std::string RealtimePriorities(pid_t pid) {
  std::vector<int> priorities;
  for (pid_t tid : ThreadIds(pid)) {
    // Index 0 holds field 3, so field 40 is at 40 - 3 = 37.
    const std::vector<std::string> f = ThreadStatFields(pid, tid);
    // Fields 40 and 41 of the file: the realtime priority and the
    // scheduling policy.
    if (f.size() > 38 && std::atoi(f[38].c_str()) != 0)
      priorities.push_back(std::atoi(f[37].c_str()));
  }
  std::sort(priorities.rbegin(), priorities.rend());
  std::string text;
  for (int p : priorities) text += (text.empty() ? "" : ", ") + std::to_string(p);
  return text.empty() ? "none" : text;
}

BusyProcesses::BusyProcesses(int count) {
  const char* argv[] = {"sh", "-c", "while :; do :; done", nullptr};
  for (int i = 0; i < count; ++i) m_pids.push_back(SpawnChild(argv, true));
}

BusyProcesses::~BusyProcesses() {
  for (pid_t pid : m_pids) {
    // `kill` with 0 or a negative pid would signal a group of processes, not one child.
    if (pid <= 0) continue;
    kill(pid, SIGTERM);
    // Reaps the child, so that no zombie is left.
    waitpid(pid, nullptr, 0);
  }
}
