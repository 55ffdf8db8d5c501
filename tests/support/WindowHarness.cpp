#include "WindowHarness.h"

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <thread>

#include "AppWindow.h"

namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

wxEventLoopBase* g_loop = nullptr;

void PumpOnce() {
  while (g_loop->Pending()) g_loop->Dispatch();
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    PumpOnce();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void Pump(double seconds) {
  PumpUntil([] { return false; }, seconds);
}

AppWindow* OpenWindow() {
  auto* window = new AppWindow();
  if (!window->Create()) {
    window->Destroy();
    ADD_FAILURE() << "the window could not be built";
    return nullptr;
  }
  window->Show();
  wxTheApp->SetTopWindow(window);
  PumpUntil([window] { return window->IsShownOnScreen(); }, 5);
  Pump(0.05);
  return window;
}

void CloseWindow(AppWindow* window) {
  if (!window) return;
  window->Close(true);
  Pump(0.05);
}

bool StartToolkit(int& argc, char** argv) {
  wxApp::SetInstance(new TestApp);
  if (!wxEntryStart(argc, argv)) return false;
  if (!wxTheApp->CallOnInit()) return false;
  // Anything the toolkit logs goes to the test's output, not to a dialog
  // that would wait for a click.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  g_loop = new wxEventLoop;
  wxEventLoopBase::SetActive(g_loop);
  return true;
}

void StopToolkit() {
  wxEventLoopBase::SetActive(nullptr);
  delete g_loop;
  g_loop = nullptr;
  wxEntryCleanup();
}
