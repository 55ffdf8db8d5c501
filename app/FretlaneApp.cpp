#include "FretlaneApp.h"

#include <wx/cmdline.h>
#include <wx/msgout.h>

#include <cstdio>

#include "AppWindow.h"

namespace {

const wxCmdLineEntryDesc kOptions[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help and exit", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, nullptr, "version", "print the version and exit", wxCMD_LINE_VAL_NONE, 0},
    wxCMD_LINE_DESC_END};

}  // namespace

int FretlaneApp::HandleCommandLine(int argc, char** argv) {
  wxCmdLineParser parser(kOptions, argc, argv);
  parser.SetLogo("Fretlane: play a MIDI guitar into a SysEx guitar receiver.");
  parser.SetSwitchChars("-");
  const wxString usage = parser.GetUsageString();
  // The parser tells what was wrong through the message output; before the
  // toolkit starts there is none yet.
  wxMessageOutputStderr errors;
  wxMessageOutput* const previous = wxMessageOutput::Set(&errors);
  const int parsed = parser.Parse(false);
  wxMessageOutput::Set(previous);
  switch (parsed) {
    case -1:  // --help
      std::fputs(usage.utf8_str(), stdout);
      return 0;
    case 0:
      if (parser.Found("version")) {
        std::printf("Fretlane %s\n", FRETLANE_VERSION);
        return 0;
      }
      return -1;
    default:  // the parser has said what was wrong
      std::fputs(usage.utf8_str(), stderr);
      return 2;
  }
}

bool FretlaneApp::OnInit() {
  // The command line has been read already (HandleCommandLine).
  SetUseBestVisual(true);
  auto* window = new AppWindow();
  if (!window->Create()) {
    window->Destroy();
    return false;
  }
  window->Show();
  SetTopWindow(window);
  return true;
}
