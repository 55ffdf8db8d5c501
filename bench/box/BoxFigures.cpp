// The box's figures: fretlaned as its service runs it (from a settings
// file, no display), between a guitar and a receiver of its own in the
// current MIDI system: how long from its start until both ports are
// connected, its resident memory once it has played (anonymous and file
// pages, shared memory such as JACK's apart), its threads' wake-ups while
// nobody plays, and its exit status after SIGTERM. It prints figures and
// asserts nothing. Not a test.
//
//   box_figures [--runs N] [--idle SECONDS] [--program PATH]
//
// Run it where the box's figures are wanted: under a private jackd (the
// default), in the ALSA guest (scripts/alsa-guest.sh run ...) or in the
// arm64 guest (scripts/arm64-guest.sh run ...; emulated, so its times are
// the emulator's).

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Files.h"
#include "support/MidiPorts.h"
#include "support/MidiWorld.h"
#include "support/Spawn.h"
#include "support/TempHome.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool Until(const std::function<bool()>& condition, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A field of /proc/PID/status in kB ("RssAnon"), or -1.
long StatusKb(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(in, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) return std::atol(line.c_str() + prefix.size());
  }
  return -1;
}

// How many times each thread of `pid` has run (schedstat's third field),
// and its name.
struct ThreadRuns {
  std::string name;
  long long runs;
};
std::map<int, ThreadRuns> Runs(pid_t pid) {
  std::map<int, ThreadRuns> result;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return result;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + entry->d_name;
    std::ifstream stat(task + "/schedstat");
    long long onCpu, waiting, runs;
    if (!(stat >> onCpu >> waiting >> runs)) continue;
    std::string name = FileText(task + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    result[std::atoi(entry->d_name)] = {name, runs};
  }
  closedir(dir);
  return result;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  double idleSeconds = 10;
  std::string program = FRETLANED_PROGRAM;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--idle" && i + 1 < argc) {
      idleSeconds = std::atof(argv[++i]);
    } else if (arg == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--idle SECONDS] [--program PATH]\n", argv[0]);
      return 2;
    }
  }

  MidiWorldSession world(256);
  if (!world.Ready()) {
    std::fprintf(stderr, "box_figures: %s\n", world.Problem().c_str());
    return 1;
  }
  TempHome home;
  const fs::path config = fs::path(home.Path()) / "box" / "Fretlane.conf";
  const fs::path log = fs::path(home.Path()) / "fretlaned.log";
  TestGuitar guitar("Box Guitar", "guitar");
  TestReceiver receiver("Box Receiver", "receiver");
  const char* system = CurrentMidiWorld() == MidiWorld::Alsa ? "Alsa" : "Jack";
  WriteFile(config, "InputPort=" + guitar.Name() + "\nOutputPort=" + receiver.Name() + "\n" +
                        system + "InputPort=" + guitar.Name() + "\n" + system +
                        "OutputPort=" + receiver.Name() + "\n");

  std::printf("box_figures: %s in the %s world\n", program.c_str(),
              MidiWorldName(CurrentMidiWorld()));
  std::vector<double> startTimes;
  int failures = 0;
  for (int run = 0; run < runs; ++run) {
    const std::string file = config.string();
    const std::string errors = log.string();
    const char* args[] = {program.c_str(), "--config", file.c_str(), nullptr};
    const auto started = Clock::now();
    const pid_t pid = SpawnChild(args, true, -1, errors.c_str());
    if (pid <= 0) {
      std::fprintf(stderr, "box_figures: cannot start %s\n", program.c_str());
      return 1;
    }
    const bool connected =
        Until([&] { return !guitar.Connections().empty() && !receiver.Connections().empty(); }, 60);
    const double startToConnected = Seconds(Clock::now() - started);
    if (!connected) {
      std::printf("run %d: not connected within 60 s; its log:\n%s", run + 1,
                  FileText(log).c_str());
      ++failures;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      continue;
    }
    startTimes.push_back(startToConnected);

    if (run == 0) {
      // A few notes first, so that what playing needs is resident.
      for (int note = 0; note < 6; ++note) {
        receiver.Clear();
        guitar.NoteOn(note + 1, 64, 100);
        receiver.WaitFor(2, 5);
        guitar.NoteOff(note + 1, 64);
        receiver.WaitFor(3, 5);
      }
      std::this_thread::sleep_for(std::chrono::seconds(1));  // played: not idle yet
      const long anon = StatusKb(pid, "RssAnon");
      const long fileKb = StatusKb(pid, "RssFile");
      const long shmem = StatusKb(pid, "RssShmem");
      const long resident = StatusKb(pid, "VmRSS");
      // Shared memory is JACK's under JACK; on a root in RAM (the arm64
      // guest's initramfs) the libraries' pages count there too.
      std::printf(
          "resident memory: %.1f MB anonymous and file pages (anonymous %ld kB, file %ld kB;"
          " shared memory %ld kB apart; %ld kB in all)\n",
          (anon + fileKb) / 1024.0, anon, fileKb, shmem, resident);

      const auto before = Runs(pid);
      const auto idleStart = Clock::now();
      std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
      const auto after = Runs(pid);
      const double elapsed = Seconds(Clock::now() - idleStart);
      long long total = 0;
      std::string perThread;
      for (const auto& [tid, now] : after) {
        const auto was = before.find(tid);
        const long long woke = now.runs - (was == before.end() ? 0 : was->second.runs);
        total += woke;
        char line[128];
        std::snprintf(line, sizeof line, "  %-16s %.2f/s\n", now.name.c_str(), woke / elapsed);
        perThread += line;
      }
      std::printf("idle wake-ups over %.0f s, nobody playing: %.2f/s in all, %zu threads\n%s",
                  elapsed, total / elapsed, after.size(), perThread.c_str());
    }

    kill(pid, SIGTERM);
    int status = 0;
    const auto stopping = Clock::now();
    if (!Until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20)) {
      std::printf("run %d: still running 20 s after SIGTERM\n", run + 1);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      ++failures;
      continue;
    }
    std::printf("run %d: start to connected %.0f ms; SIGTERM to its end %.0f ms, %s\n", run + 1,
                startToConnected * 1000, Seconds(Clock::now() - stopping) * 1000,
                WIFEXITED(status) ? ("exit status " + std::to_string(WEXITSTATUS(status))).c_str()
                                  : "killed by a signal");
    // Until the guitar and the receiver see the connections gone, so that
    // the next run starts from nothing connected.
    Until([&] { return guitar.Connections().empty() && receiver.Connections().empty(); }, 20);
  }
  if (!startTimes.empty()) {
    std::printf("start to connected: median %.0f ms of %zu runs (min %.0f, max %.0f)\n",
                Median(startTimes) * 1000, startTimes.size(),
                *std::min_element(startTimes.begin(), startTimes.end()) * 1000,
                *std::max_element(startTimes.begin(), startTimes.end()) * 1000);
  }
  std::printf("fretlaned's log, last run:\n%s", FileText(log).c_str());
  return failures == 0 ? 0 : 1;
}
