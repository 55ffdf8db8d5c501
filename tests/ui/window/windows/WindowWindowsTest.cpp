// The real window on Windows (under Wine on a private X display), at the
// screen's DPI the test is run with (scripts/wine-run.sh --dpi): every
// control at its size and inside its parent, the window on its screen; and
// Fretlane.exe itself: a second start brings the first to the front and
// ends, and the session's end closes the window as the close box does.
#include <gtest/gtest.h>
#include <windows.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/log.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AppWindow.h"
#include "Settings.h"
#include "StatusLine.h"
#include "WindowIds.h"
#include "support/Files.h"
#include "support/LayoutFaults.h"
#include "support/Wait.h"

namespace {

namespace fs = std::filesystem;

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

wxEventLoop* g_loop = nullptr;

void PumpOnce() {
  while (g_loop->Pending()) g_loop->Dispatch();
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

// ---- The window in this process --------------------------------------------------

class WindowLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove(fs::u8path(Settings::FilePath()));
    window = new AppWindow();
    ASSERT_TRUE(window->Create());
    window->Show();
    wxTheApp->SetTopWindow(window);
    ASSERT_TRUE(WaitFor([&] { return window->IsShownOnScreen(); }, "the window shown"));
    PumpOnce();
  }
  void TearDown() override {
    if (!window) return;
    window->Close(true);
    EXPECT_TRUE(WaitFor([] { return wxTopLevelWindows.empty(); }, "the window destroyed"));
  }

  AppWindow* window = nullptr;
};

TEST_F(WindowLayoutTest, ShowsAtTheScreensDpi) {
  const char* expected = std::getenv("FRETLANE_EXPECT_DPI");
  ASSERT_NE(expected, nullptr) << "run with FRETLANE_EXPECT_DPI";
  EXPECT_EQ(window->GetDPI().y, std::atoi(expected));
}

TEST_F(WindowLayoutTest, EveryControlHasItsSizeAndStaysInsideItsParent) {
  std::vector<wxWindow*> controls;
  Collect(window, &controls);
  ASSERT_GT(controls.size(), 100u) << "the grid's cells and the other controls";
  EXPECT_TRUE(WaitForValue([&] { return Faults(controls); }, std::vector<std::string>{},
                           "every control at its size, inside its parent"));
}

TEST_F(WindowLayoutTest, TheWindowIsOnItsScreen) {
  const int display = wxDisplay::GetFromWindow(window);
  ASSERT_NE(display, wxNOT_FOUND);
  const wxRect area = wxDisplay(unsigned(display)).GetClientArea();
  EXPECT_TRUE(area.Contains(window->GetRect()))
      << "window " << Show(window->GetRect()) << ", screen " << Show(area);
}

// Wine has no MIDI devices: the window says it waits for one.
TEST_F(WindowLayoutTest, WithoutDevicesTheStatusLineSaysSo) {
  EXPECT_TRUE(WaitFor([&] { return !window->Status(WindowIds::SLOT_INPUT_PORT).empty(); },
                      "a word on the input port"))
      << window->Status(WindowIds::SLOT_INPUT_PORT);
}

// ---- Fretlane.exe ------------------------------------------------------------------

// Fretlane.exe beside this program.
std::wstring ProgramPath() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return (fs::path(std::wstring(self, length)).parent_path() / L"Fretlane.exe").wstring();
}

class Program {
 public:
  Program() {
    std::wstring line = L"\"" + ProgramPath() + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    m_started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &start, &m_process);
    if (m_started) CloseHandle(m_process.hThread);
  }
  ~Program() {
    if (!m_started) return;
    if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(m_process.hProcess, 99);
      WaitForSingleObject(m_process.hProcess, INFINITE);
    }
    CloseHandle(m_process.hProcess);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return m_started; }
  bool Running() const { return WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT; }
  // The exit status once it ended, or -1 while it runs.
  int Status() const {
    DWORD status = 0;
    if (Running() || !GetExitCodeProcess(m_process.hProcess, &status)) return -1;
    return static_cast<int>(status);
  }

  // Its shown window, or null.
  HWND Window() const {
    struct Look {
      DWORD pid;
      HWND found;
    } look{m_process.dwProcessId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
          auto* look = reinterpret_cast<Look*>(param);
          DWORD pid = 0;
          GetWindowThreadProcessId(window, &pid);
          wchar_t title[64] = {};
          GetWindowTextW(window, title, 64);
          if (pid == look->pid && IsWindowVisible(window) &&
              std::wstring(title).rfind(L"Fretlane - ", 0) == 0) {
            look->found = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&look));
    return look.found;
  }

 private:
  BOOL m_started = FALSE;
  PROCESS_INFORMATION m_process{};
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = fs::u8path(Settings::FilePath());
    fs::remove(settings);
  }
  fs::path settings;
};

TEST_F(ProgramTest, ASecondStartBringsTheFirstToTheFrontAndEnds) {
  Program first;
  ASSERT_TRUE(first.Started()) << "CreateProcess: " << GetLastError();
  ASSERT_TRUE(WaitFor([&] { return first.Window() != nullptr; }, "the first copy's window"));
  const HWND window = first.Window();
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(WaitFor([&] { return IsIconic(window) != FALSE; }, "the window minimised"));

  Program second;
  ASSERT_TRUE(second.Started());
  EXPECT_TRUE(WaitFor([&] { return !second.Running(); }, "the second copy ended"));
  EXPECT_EQ(second.Status(), 0);
  EXPECT_TRUE(WaitFor([&] { return IsIconic(window) == FALSE; }, "the first window restored"));
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(second.Window(), nullptr);

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return !first.Running(); }, "the first copy ended"));
  EXPECT_EQ(first.Status(), 0);
}

TEST_F(ProgramTest, TheSessionsEndClosesTheWindowAsTheCloseBoxDoes) {
  Program program;
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitFor([&] { return program.Window() != nullptr; }, "the window"));
  const HWND window = program.Window();
  DWORD_PTR answer = 0;
  // Asked whether the session may end: it may, and the window stays, since
  // another program may still say no.
  ASSERT_TRUE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 20000, &answer));
  EXPECT_NE(answer, 0u) << "the session may end";
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(program.Running());
  EXPECT_EQ(FileText(settings).find("WindowPlace="), std::string::npos) << "the place not saved yet";

  SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, 0, SMTO_BLOCK, 20000, &answer);
  EXPECT_TRUE(WaitFor([&] { return !program.Running(); }, "the program ended"));
  EXPECT_EQ(program.Status(), 0);
  // As the close box does: the window's place saved for the next start.
  EXPECT_NE(FileText(settings).find("WindowPlace="), std::string::npos) << FileText(settings);
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new TestApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
  delete wxLog::SetActiveTarget(new wxLogStderr);
  g_loop = new wxEventLoop;
  wxEventLoopBase::SetActive(g_loop);
  SetWaitStep(PumpOnce);
  const int status = RUN_ALL_TESTS();
  SetWaitStep({});
  wxEventLoopBase::SetActive(nullptr);
  delete g_loop;
  wxEntryCleanup();
  return status;
}
