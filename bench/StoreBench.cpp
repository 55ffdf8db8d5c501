// How long one settings save keeps the window's thread: every slider step
// and every typed tuning saves the whole store and waits for the disk. Saves
// a changing value a number of times into a temporary home on the file
// system of the folder given (default /tmp) and prints the median, the 99th
// percentile and the longest save. Then how long opening the store takes
// (at start, before the window shows) for files that hold far more than
// settings. Saves each after an edit of the file on disk too, which a save
// reads and keeps. It prints figures and asserts nothing.
//   store_bench [folder] [saves]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Settings.h"

namespace {

std::string Repeated(const std::string& line, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += line;
  return text;
}

// Opens the store on each odd file a few times; prints the median.
void OpenOddFiles() {
  std::mt19937 random(3);
  std::string garbage(64 << 20, '\0');
  for (char& byte : garbage) byte = static_cast<char>(random() & 0xFF);
  const std::string settings = "GhostNoteFilter=120\n";
  const struct {
    const char* name;
    std::string text;
  } files[] = {
      {"as the program writes it", settings + "MinVelocityFilter=40\nTuning0=e3\n"},
      {"1 GB of short lines", ""},  // written below, not kept in memory
      {"64 MB of binary garbage", settings + garbage},
      {"a 10 MB line", "InputPort=" + std::string(10 << 20, 'x') + "\n" + settings},
      {"one key 10,000 times", Repeated(settings, 10000)},
      {"64 KB of group lines", Repeated("[g]\n", 16 << 10)},
  };
  const std::string path = Settings::FilePath();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  for (const auto& file : files) {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      if (file.text.empty()) {
        const std::string block = Repeated(std::string(63, 'k') + "=\n", 1 << 14);
        for (std::size_t written = 0; written < (std::size_t{1} << 30); written += block.size())
          out << block;
      } else {
        out << file.text;
      }
    }
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
      const auto start = std::chrono::steady_clock::now();
      Settings store;
      ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("store_bench: opening a file with %s: median %.1f ms, max %.1f ms\n", file.name,
                ms[ms.size() / 2], ms.back());
  }
  std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string where = argc > 1 ? argv[1] : "/tmp";
  const int saves = argc > 2 ? std::atoi(argv[2]) : 500;
  std::string home = where + "/fretlane-bench-XXXXXX";
  if (!mkdtemp(&home[0])) {
    std::perror(home.c_str());
    return 1;
  }
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  int result = 0;
  {
    Settings store;
    // A store as full as the program makes it.
    for (int i = 0; i < 6; ++i) store.Write("Tuning" + std::to_string(i), "e3");
    store.Write("InputPort", "USB Guitar:USB Guitar MIDI 1 24:0");
    store.Write("OutputPort", "Receiver:in");
    store.Write("MinVelocityFilter", 40L);

    // Each save as the window makes it; then each after an edit of the file
    // on disk (not timed), which the save reads and keeps.
    const std::string path = Settings::FilePath();
    for (const bool edited : {false, true}) {
      std::vector<double> ms;
      for (int i = 0; i < saves; ++i) {
        if (edited) {
          std::ofstream(path, std::ios::binary | std::ios::app) << "Edited=" << i << "\n";
        }
        const auto start = std::chrono::steady_clock::now();
        const bool saved = store.Write("GhostNoteFilter", static_cast<long>(i % 201));
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!saved) {
          std::fprintf(stderr, "save failed: %s\n", store.Error().c_str());
          result = 1;
          break;
        }
      }
      if (!ms.empty()) {
        std::sort(ms.begin(), ms.end());
        std::printf("store_bench: %zu saves%s under %s: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    ms.size(), edited ? " each after an edit on disk" : "", where.c_str(),
                    ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back());
      }
    }
  }
  if (result == 0) OpenOddFiles();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return result;
}
