#pragma once

#include <wx/app.h>

#include <memory>

class wxServerBase;
class wxSingleInstanceChecker;

// Starts the toolkit, builds the one window and ends when it is closed. One
// copy runs at a time: a second start brings the running window to the
// front and ends.
class FretlaneApp : public wxApp {
 public:
  FretlaneApp();
  ~FretlaneApp() override;

  // Reads the command line before the toolkit starts, so that --help and
  // --version need no desktop. Returns the exit status when the program has
  // nothing more to do (help, version, a wrong argument), else -1.
  static int HandleCommandLine(int argc, char** argv);

  bool OnInit() override;
  int OnRun() override;

 private:
  // True when this is the only copy; otherwise asks the running one to come
  // to the front (or tells the user it runs).
  bool FirstCopy();

  std::unique_ptr<wxSingleInstanceChecker> m_oneCopy;
  std::unique_ptr<wxServerBase> m_raiseServer;
};
