#include "FretlaneApp.h"

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AppWindow.h"
#include "CommandLine.h"
#include "OneCopy.h"
#include "Settings.h"
#include "StopSignals.h"
#include "SystemBackends.h"

namespace {

const wxCmdLineEntryDesc kOptions[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help and exit", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, nullptr, "version", "print the version and exit", wxCMD_LINE_VAL_NONE, 0},
    wxCMD_LINE_DESC_END};

// After the options: the one setting that decides what the window offers,
// where there is a MIDI system to choose.
const char kSystemHelp[] =
    "\nThe MIDI system (Auto, ALSA or JACK) is chosen in the window and remembered\n"
    "(the setting MidiSystem: auto, alsa or jack). Auto takes the ALSA sequencer\n"
    "when there is one, or else a JACK server. For one start only:\n"
    "  FRETLANE_MIDI_SYSTEM=jack fretlane\n";
const char kDevicesHelp[] = "\nThe MIDI devices are chosen in the window and remembered.\n";

// How long a second copy keeps trying to reach the first before it says
// anything: the first may have just taken the lock and not be listening
// yet, or still be building its window.
constexpr std::chrono::seconds kReachFor{10};
constexpr std::chrono::milliseconds kRetryEvery{50};
// How long what keeps the copies apart must stay so before it is told.
constexpr std::chrono::milliseconds kSettle{500};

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

// As the close box does: the engine stops, the ports close, the program
// ends with status 0. Through the event queue, as a click would come, so
// that the toolkit ends the program once the window is gone.
void CloseAsTheCloseBoxDoes() {
  wxTheApp->CallAfter([] {
    wxWindow* window = wxTheApp->GetTopWindow();
    if (!window) {
      wxTheApp->ExitMainLoop();
    } else if (!window->IsBeingDeleted()) {
      window->Close(true);
    }
  });
}

}  // namespace

FretlaneApp::FretlaneApp() = default;
FretlaneApp::~FretlaneApp() = default;

int FretlaneApp::HandleCommandLine(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case CommandLine::Action::Run:
      return -1;
    case CommandLine::Action::Version:
      return Print(stdout, "Fretlane " FRETLANE_VERSION "\n");
    case CommandLine::Action::Help: {
      wxCmdLineParser parser(kOptions, argc, argv);
      parser.SetLogo("Fretlane: play a MIDI guitar into a SysEx guitar receiver.");
      parser.SetSwitchChars("-");
      const char* more = SystemsToChoose() ? kSystemHelp : kDevicesHelp;
      return Print(stdout, (parser.GetUsageString() + more).utf8_str());
    }
    case CommandLine::Action::Error:
      break;
  }
  std::fputs(CommandLineErrorText(line.error).c_str(), stderr);
  return 2;
}

bool FretlaneApp::FirstCopy() {
  // The lock sits beside the settings file, so every copy that would share
  // it meets the same lock.
  m_oneCopy =
      OneCopy::For(wxFileName(wxString::FromUTF8(Settings::FilePath())).GetPath().utf8_string());
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + kReachFor;
  std::optional<Clock::time_point> inTheWaySince;
  for (;;) {
    // Asked to stop while it waits: it ends, as it would have once the
    // first copy answered.
    if (StopSignals::Requested()) return false;
    switch (m_oneCopy->TryLock()) {
      case OneCopy::Lock::Held:
        m_oneCopy->HearRequests(BringToFront);
        m_oneCopy->HearCloseRequests(CloseAsTheCloseBoxDoes);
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
    // Where no request can ever reach the running copy, waiting for it is
    // no use: the user is told at once what is in the way. (Once it has
    // stayed so for a moment: a copy that has just taken the lock may not
    // have made its place to meet yet.)
    const std::string unreachable = m_oneCopy->Unreachable();
    if (unreachable.empty()) {
      inTheWaySince.reset();
    } else if (!inTheWaySince) {
      inTheWaySince = Clock::now();
    } else if (Clock::now() - *inTheWaySince >= kSettle) {
      wxMessageBox(wxString::FromUTF8(unreachable), "Fretlane", wxOK | wxICON_INFORMATION);
      return false;
    }
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(kRetryEvery);
  }
  wxMessageBox("Fretlane is already running.", "Fretlane", wxOK | wxICON_INFORMATION);
  return false;
}

void FretlaneApp::CatchStopSignals() {
  m_stopSignals = std::make_unique<StopSignals>(CloseAsTheCloseBoxDoes);
}

bool FretlaneApp::OnInit() {
  // The command line has been read already (HandleCommandLine).
  if (!FirstCopy()) return true;  // OnRun ends at once, without a window
  CatchStopSignals();
  SetUseBestVisual(true);
  auto* window = new AppWindow();
  // The window the stop signals close, even while it is built.
  SetTopWindow(window);
  if (!window->Create()) {
    window->Destroy();
    return false;
  }
  window->Show();
  return true;
}

int FretlaneApp::OnRun() {
  if (!GetTopWindow()) return 0;
  return wxApp::OnRun();
}

int FretlaneApp::OnExit() {
  m_stopSignals.reset();
  // The socket goes while the lock is still held.
  m_oneCopy.reset();
  return wxApp::OnExit();
}
