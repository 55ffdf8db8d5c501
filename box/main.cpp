// fretlaned: Fretlane without a window, for a small computer between the
// guitar and the receiver.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Box.h"
#include "BoxCommandLine.h"
#include "BoxSignals.h"
#include "FileLimit.h"
#include "Settings.h"
#include "SettingsLockPosix.h"

namespace {

// A program started with standard files closed would open its next file
// as one of them, and what it says on standard error would land there.
void OpenMissingStandardFiles() {
  for (;;) {
    const int fd = open("/dev/null", O_RDWR);
    if (fd < 0) return;
    if (fd > 2) {
      close(fd);
      return;
    }
  }
}

int Print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "fretlaned: cannot write the output: %s\n", std::strerror(errno));
  return 1;
}

// Who holds the lock, in words: "fretlane (process 1234)".
std::string HolderText(pid_t holder) {
  if (holder <= 0) return "another copy";
  const std::string name = ProcessName(holder);
  return (name.empty() ? std::string("process ") : name + " (process ") + std::to_string(holder) +
         (name.empty() ? "" : ")");
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else: a stop request that comes while the program
  // starts is followed once its loop runs.
  box_signals::CatchEarly();
  OpenMissingStandardFiles();
  RaiseOpenFileLimit();

  const BoxCommandLine line = ParseBoxCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case BoxCommandLine::Action::Help:
      return Print(BoxHelpText());
    case BoxCommandLine::Action::Version:
      return Print("fretlaned " FRETLANE_VERSION "\n");
    case BoxCommandLine::Action::Error:
      std::fputs(BoxCommandLineErrorText(line.error).c_str(), stderr);
      return 2;
    default:
      break;
  }

  Settings settings = line.config.empty() ? Settings() : Settings(line.config);
  // One copy per settings file, the window's included: its lock beside it.
  std::string folder, name;
  SettingsLock::PlaceFor(settings.Path(), &folder, &name);
  SettingsLock lock(folder, name);
  const bool busy =
      line.action != BoxCommandLine::Action::List && lock.TryLock() == SettingsLock::State::Busy;
  const pid_t holder = busy ? lock.Holder() : 0;

  switch (line.action) {
    case BoxCommandLine::Action::List:
      return ListPorts(settings);
    case BoxCommandLine::Action::Choose:
      return ChoosePorts(settings, line.input, line.output, busy ? (holder > 0 ? holder : 1) : 0);
    case BoxCommandLine::Action::Learn:
      return busy ? LearnThroughRunningCopy(lock) : LearnHere(settings, lock);
    default:
      break;
  }
  if (busy) {
    std::fprintf(stderr, "fretlaned: %s already plays from %s: one copy runs per settings file\n",
                 HolderText(holder).c_str(), settings.Path().c_str());
    return 1;
  }
  return RunBox(settings, lock);
}
