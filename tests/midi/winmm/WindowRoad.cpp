// The program's window on WinMM with a driver that can be told to refuse,
// for the road test under Wine (tests/WinMmRoadTest.cpp): Wine's MIDI
// driver takes every message and reads the devices once, so where a real
// driver would refuse a send or drop a device from its list, this one is
// told to.
//
//   window_road.exe
//
// Shows the window as Fretlane.exe does, with the settings of %APPDATA%,
// writes "ready", then answers one command per line of its standard input:
//
//   refuse N       the next N sends are refused as by a busy driver:
//                  "refusing N"
//   refused        "refused N": how many sends were refused so far
//   unplug NAME    the output device NAME is no longer listed and every
//                  send to it is refused, as Windows does for a device
//                  unplugged: "unplugged NAME"
//   plug NAME      it is listed again: "plugged NAME"
//   devicechange   Windows' word that devices came or went, to the engine's
//                  device watch: "devicechange told", or "no device watch"
//
// Ends at the end of its input, or when its window is closed. It ends
// itself with TerminateProcess: a process that loaded Wine's MIDI driver
// may crash on the way out of main.
// clang-format off
#include <windows.h>
#include <dbt.h>
#include <mmsystem.h>
// clang-format on
#include <wx/app.h>
#include <wx/log.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "AppWindow.h"
#include "WinMmBackend.h"
#include "WinMmRules.h"

namespace {

struct Driver {
  std::mutex mutex;
  int refuse = 0;   // sends still to refuse as busy
  int refused = 0;  // every send refused
  std::set<std::string> unplugged;
};
Driver g_driver;

std::string OutputName(unsigned device) {
  MIDIOUTCAPSW caps{};
  if (midiOutGetDevCapsW(device, &caps, sizeof caps) != MMSYSERR_NOERROR) return {};
  char16_t name[MAXPNAMELEN];
  for (std::size_t i = 0; i < MAXPNAMELEN; ++i) name[i] = static_cast<char16_t>(caps.szPname[i]);
  return Utf8FromUtf16(name, MAXPNAMELEN);
}

unsigned Refuse(WinMmBackend::Call call, unsigned device) {
  const std::string name = OutputName(device);
  std::lock_guard<std::mutex> lock(g_driver.mutex);
  const bool gone = g_driver.unplugged.count(name) > 0;
  if (call == WinMmBackend::Call::OutGetDevCaps) return gone ? MMSYSERR_NODRIVER : MMSYSERR_NOERROR;
  if (gone) {
    ++g_driver.refused;
    return MMSYSERR_NODRIVER;
  }
  if (g_driver.refuse > 0) {
    --g_driver.refuse;
    ++g_driver.refused;
    return MIDIERR_NOTREADY;
  }
  return MMSYSERR_NOERROR;
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// TerminateProcess of this process does not return. (No ExitProcess after
// it: this compiler fails on a call that never returns here.)
void End() {
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 0);
}

void Answer(const std::string& line) {
  const std::size_t space = line.find(' ');
  const std::string command = line.substr(0, space);
  const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
  std::lock_guard<std::mutex> lock(g_driver.mutex);
  if (command == "refuse") {
    g_driver.refuse = std::atoi(argument.c_str());
    Say("refusing " + std::to_string(g_driver.refuse));
  } else if (command == "refused") {
    Say("refused " + std::to_string(g_driver.refused));
  } else if (command == "unplug") {
    g_driver.unplugged.insert(argument);
    Say("unplugged " + argument);
  } else if (command == "plug") {
    g_driver.unplugged.erase(argument);
    Say("plugged " + argument);
  } else if (command == "devicechange") {
    const HWND watch = FindWindowExW(HWND_MESSAGE, nullptr, L"FretlaneDeviceWatch", nullptr);
    if (watch && PostMessageW(watch, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0)) {
      Say("devicechange told");
    } else {
      Say("no device watch");
    }
  } else {
    Say("unknown command " + line);
  }
}

class RoadApp : public wxApp {
 public:
  bool OnInit() override {
    delete wxLog::SetActiveTarget(new wxLogStderr);
    WinMmBackend::SetCallHook(&Refuse);
    auto* window = new AppWindow();
    if (!window->Create()) return false;
    window->Show();
    SetTopWindow(window);
    Say("ready");
    std::thread([this] {
      char line[512];
      while (std::fgets(line, sizeof line, stdin)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        CallAfter([text] { Answer(text); });
      }
      CallAfter([] { End(); });
    }).detach();
    return true;
  }
  int OnExit() override {
    End();
    return 0;
  }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(RoadApp);

int main(int argc, char** argv) {
  wxEntry(argc, argv);
  End();
  return 0;
}
