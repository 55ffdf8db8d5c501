#include "FretlaneApp.h"

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/ipc.h>
#include <wx/msgdlg.h>
#include <wx/msgout.h>
#include <wx/snglinst.h>
#include <wx/stdpaths.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <cstdio>

#include "AppWindow.h"

namespace {

const wxCmdLineEntryDesc kOptions[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help and exit", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, nullptr, "version", "print the version and exit", wxCMD_LINE_VAL_NONE, 0},
    wxCMD_LINE_DESC_END};

// What a second copy asks of the running one.
const char kRaiseTopic[] = "raise";

// The running copy's lock and socket: in the user's runtime folder, else
// hidden in the home folder.
wxFileName UserFile(const char* kind) {
  wxString dir;
  const wxString name = wxString::Format("fretlane-%s.%s", wxGetUserId(), kind);
  if (wxGetEnv("XDG_RUNTIME_DIR", &dir) && wxDirExists(dir)) return wxFileName(dir, name);
  return wxFileName(wxGetHomeDir(), "." + name);
}

// In the running copy: a second copy's request brings the window to the
// front.
class RaiseConnection : public wxConnection {
 public:
  bool OnExec(const wxString&, const wxString&) override {
    if (auto* window = dynamic_cast<wxTopLevelWindow*>(wxTheApp->GetTopWindow())) {
      window->Iconize(false);
      window->Show();
      window->Raise();
    }
    return true;
  }
};

class RaiseServer : public wxServer {
 public:
  wxConnectionBase* OnAcceptConnection(const wxString& topic) override {
    return topic == kRaiseTopic ? new RaiseConnection : nullptr;
  }
};

}  // namespace

FretlaneApp::FretlaneApp() = default;
FretlaneApp::~FretlaneApp() = default;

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

bool FretlaneApp::FirstCopy() {
  m_oneCopy = std::make_unique<wxSingleInstanceChecker>();
  const wxFileName lock = UserFile("lock");
  if (m_oneCopy->Create(lock.GetFullName(), lock.GetPath()) && !m_oneCopy->IsAnotherRunning()) {
    // A socket left by a copy that crashed would keep the server from
    // starting; with the lock held, no other copy uses it.
    const wxString socket = UserFile("socket").GetFullPath();
    if (wxFileExists(socket)) wxRemoveFile(socket);
    m_raiseServer = std::make_unique<RaiseServer>();
    if (!m_raiseServer->Create(socket)) m_raiseServer.reset();
    return true;
  }
  wxLogNull quiet;  // a copy that cannot be reached is told below
  wxClient client;
  std::unique_ptr<wxConnectionBase> running(
      client.MakeConnection("localhost", UserFile("socket").GetFullPath(), kRaiseTopic));
  if (!running || !running->Execute(wxString())) {
    wxMessageBox("Fretlane is already running.", "Fretlane", wxOK | wxICON_INFORMATION);
  }
  return false;
}

bool FretlaneApp::OnInit() {
  // The command line has been read already (HandleCommandLine).
  if (!FirstCopy()) return true;  // OnRun ends at once, without a window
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

int FretlaneApp::OnRun() {
  if (!GetTopWindow()) return 0;
  return wxApp::OnRun();
}
