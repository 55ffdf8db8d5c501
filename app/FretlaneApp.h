#pragma once

#include <wx/app.h>

// Starts the toolkit, builds the one window and ends when it is closed.
class FretlaneApp : public wxApp {
 public:
  // Reads the command line before the toolkit starts, so that --help and
  // --version need no desktop. Returns the exit status when the program has
  // nothing more to do (help, version, a wrong argument), else -1.
  static int HandleCommandLine(int argc, char** argv);

  bool OnInit() override;
};
