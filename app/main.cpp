#include "FileLimit.h"
#include "FretlaneApp.h"
#include "StopSignals.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

wxIMPLEMENT_APP_NO_MAIN(FretlaneApp);

namespace {

// A program started with standard input, output or error closed (as some
// launchers start one) would open its next file or socket as one of them,
// and what it and its libraries say on standard error would land there:
// in the lock file, or on the display's connection. /dev/null takes each
// that is closed, before the toolkit or anything else opens a file.
void OpenMissingStandardFiles() {
#ifndef _WIN32
  for (;;) {
    const int fd = open("/dev/null", O_RDWR);
    if (fd < 0) return;
    if (fd > 2) {
      close(fd);
      return;
    }
  }
#endif
}

#ifndef _WIN32
// Before the libraries' own initialisation, which for the toolkit's takes
// most of the time from the start to main: a stop request that comes
// meanwhile is kept, as one that comes later in main.
void CatchStopSignalsFirst(int, char**, char**) { StopSignals::CatchEarly(); }
__attribute__((section(".preinit_array"),
               used)) void (*const kCatchStopSignalsFirst)(int, char**,
                                                           char**) = CatchStopSignalsFirst;
#endif

}  // namespace

int main(int argc, char** argv) {
  // Before anything else, and opening nothing: a request to stop that comes
  // while the libraries start is followed once the window's loop runs, and
  // a low limit on open files the program inherited is raised.
  StopSignals::CatchEarly();
  RaiseOpenFileLimit();
  // Reading the command line opens nothing; what it prints must fail as
  // a lost output does, even where the output is closed.
  const int status = FretlaneApp::HandleCommandLine(argc, argv);
  if (status >= 0) return status;
  OpenMissingStandardFiles();
  StopSignals::OpenWay();
  return wxEntry(argc, argv);
}
