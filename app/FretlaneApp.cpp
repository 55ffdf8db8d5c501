#include "FretlaneApp.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <wx/cmdline.h>
#include <wx/evtloopsrc.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/msgout.h>
#include <wx/toplevel.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "AppWindow.h"
#include "OneCopy.h"
#include "Settings.h"

namespace {

const wxCmdLineEntryDesc kOptions[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help and exit", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, nullptr, "version", "print the version and exit", wxCMD_LINE_VAL_NONE, 0},
    wxCMD_LINE_DESC_END};

// After the options: the one setting that decides what the window offers.
const char kSystemHelp[] =
    "\nThe MIDI system (Auto, ALSA or JACK) is chosen in the window and remembered\n"
    "(the setting MidiSystem: auto, alsa or jack). Auto takes the ALSA sequencer\n"
    "when there is one, or else a JACK server. For one start only:\n"
    "  FRETLANE_MIDI_SYSTEM=jack fretlane\n";

// How long a second copy keeps trying to reach the first before it says
// anything: the first may have just taken the lock and not be listening
// yet, or still be building its window.
constexpr std::chrono::seconds kReachFor{10};
constexpr std::chrono::milliseconds kRetryEvery{50};

// Writes `text` to `out` and makes sure it got there; the exit status.
int Print(std::FILE* out, const char* text) {
  std::fputs(text, out);
  if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
  const int error = errno;
  std::fprintf(stderr, "fretlane: cannot write the output: %s\n", std::strerror(error));
  return 1;
}

void BringToFront() {
  if (auto* window = dynamic_cast<wxTopLevelWindow*>(wxTheApp->GetTopWindow())) {
    window->Iconize(false);
    window->Show();
    window->Raise();
  }
}

// Requests from other copies, on the window's thread.
class RaiseHandler : public wxEventLoopSourceHandler {
 public:
  explicit RaiseHandler(OneCopy& copy) : m_copy(copy) {}
  void OnReadWaiting() override {
    if (m_copy.TakeRequests() > 0) BringToFront();
  }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}

 private:
  OneCopy& m_copy;
};

// The stop signals reach the window's thread through a pipe: the handler
// only writes one byte to it.
int g_signalPipe[2] = {-1, -1};
const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  const char byte = 's';
  (void)!write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

class StopSignalHandler : public wxEventLoopSourceHandler {
 public:
  void OnReadWaiting() override {
    char bytes[64];
    while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    // As the close box does: the engine stops, the ports close, the
    // program ends with status 0. Through the event queue, as a click
    // would come, so that the toolkit ends the program once the window
    // is gone.
    wxTheApp->CallAfter([] {
      wxWindow* window = wxTheApp->GetTopWindow();
      if (!window) {
        wxTheApp->ExitMainLoop();
      } else if (!window->IsBeingDeleted()) {
        window->Close(true);
      }
    });
  }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}
};

}  // namespace

FretlaneApp::FretlaneApp() = default;
FretlaneApp::~FretlaneApp() = default;

int FretlaneApp::HandleCommandLine(int argc, char** argv) {
  wxCmdLineParser parser(kOptions, argc, argv);
  parser.SetLogo("Fretlane: play a MIDI guitar into a SysEx guitar receiver.");
  parser.SetSwitchChars("-");
  const wxString usage = parser.GetUsageString() + kSystemHelp;
  // The parser tells what was wrong through the message output; before the
  // toolkit starts there is none yet.
  wxMessageOutputStderr errors;
  wxMessageOutput* const previous = wxMessageOutput::Set(&errors);
  const int parsed = parser.Parse(false);
  wxMessageOutput::Set(previous);
  switch (parsed) {
    case -1:  // --help
      return Print(stdout, usage.utf8_str());
    case 0:
      if (parser.Found("version")) {
        return Print(stdout, "Fretlane " FRETLANE_VERSION "\n");
      }
      return -1;
    default:  // the parser has said what was wrong
      std::fputs(usage.utf8_str(), stderr);
      return 2;
  }
}

bool FretlaneApp::FirstCopy() {
  // The lock sits beside the settings file, so every copy that would share
  // it meets the same lock.
  m_oneCopy = std::make_unique<OneCopy>(wxFileName(Settings::FilePath()).GetPath().utf8_string());
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + kReachFor;
  for (;;) {
    switch (m_oneCopy->TryLock()) {
      case OneCopy::Lock::Held:
        if (m_oneCopy->Listen() >= 0) {
          m_raiseHandler = std::make_unique<RaiseHandler>(*m_oneCopy);
          m_raiseSource.reset(wxEventLoopBase::AddSourceForFD(
              m_oneCopy->Listen(), m_raiseHandler.get(), wxEVENT_SOURCE_INPUT));
        }
        return true;
      case OneCopy::Lock::Unavailable:
        // No lock can be had where the settings are (nor are they shared):
        // nothing to guard.
        return true;
      case OneCopy::Lock::Busy:
        break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (m_oneCopy->AskToRaise(static_cast<int>(std::max<long>(left.count(), 0)))) return false;
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(kRetryEvery);
  }
  wxMessageBox("Fretlane is already running.", "Fretlane", wxOK | wxICON_INFORMATION);
  return false;
}

void FretlaneApp::CatchStopSignals() {
  if (pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
  m_signalHandler = std::make_unique<StopSignalHandler>();
  m_signalSource.reset(wxEventLoopBase::AddSourceForFD(g_signalPipe[0], m_signalHandler.get(),
                                                       wxEVENT_SOURCE_INPUT));
  if (!m_signalSource) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

bool FretlaneApp::OnInit() {
  // The command line has been read already (HandleCommandLine).
  if (!FirstCopy()) return true;  // OnRun ends at once, without a window
  CatchStopSignals();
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

int FretlaneApp::OnExit() {
  if (m_signalSource) {
    for (const int signal : kStopSignals) ::signal(signal, SIG_DFL);
    m_signalSource.reset();
  }
  m_raiseSource.reset();
  // Last: the socket goes while the lock is still held.
  m_oneCopy.reset();
  return wxApp::OnExit();
}
