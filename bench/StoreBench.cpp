// How long one settings save keeps the window's thread: every slider step
// and every typed tuning saves the whole store and waits for the disk. Saves
// a changing value a number of times into a temporary home on the file
// system of the folder given (default /tmp) and prints the median, the 99th
// percentile and the longest save. It prints figures and asserts nothing.
//   store_bench [folder] [saves]
#include <stdlib.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Settings.h"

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
    wxInitializer toolkit;
    Settings store;
    // A store as full as the program makes it.
    for (int i = 0; i < 6; ++i) store.Write(wxString::Format("Tuning%d", i), wxString("e3"));
    store.Write("InputPort", wxString("USB Guitar:USB Guitar MIDI 1 24:0"));
    store.Write("OutputPort", wxString("Receiver:in"));
    store.Write("MinVelocityFilter", 40L);

    std::vector<double> ms;
    for (int i = 0; i < saves; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const bool saved = store.Write("GhostNoteFilter", static_cast<long>(i % 201));
      ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
      if (!saved) {
        std::fprintf(stderr, "save failed: %s\n",
                     static_cast<const char*>(store.Error().utf8_str()));
        result = 1;
        break;
      }
    }
    if (!ms.empty()) {
      std::sort(ms.begin(), ms.end());
      std::printf("store_bench: %zu saves under %s: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                  ms.size(), where.c_str(), ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back());
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return result;
}
