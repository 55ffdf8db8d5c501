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
#include <wx/slider.h>
#include <wx/statusbr.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AppWindow.h"
#include "LearnPanel.h"
#include "OneCopyWindows.h"
#include "SentNotesGrid.h"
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
  ASSERT_GT(controls.size(), 50u) << "the grid and the other controls";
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

// What the screen shows of `area` (screen pixels): how many of its pixels
// are dark, as text drawn on the window's background is.
int DarkPixels(const wxRect& area) {
  HDC screen = GetDC(nullptr);
  HDC copy = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = area.width;
  info.bmiHeader.biHeight = -area.height;  // top down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, area.width, area.height, screen, area.x, area.y, SRCCOPY);
  int dark = 0;
  const auto* pixels = static_cast<const unsigned char*>(bits);
  for (int i = 0; i < area.width * area.height; ++i) {
    const unsigned char* p = pixels + 4 * i;  // blue, green, red
    if (p[0] + p[1] + p[2] < 3 * 96) ++dark;
  }
  SelectObject(copy, old);
  DeleteObject(bitmap);
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);
  return dark;
}

// The sent notes are drawn whole in every state of the window: with a chord
// in the grid, while the learning step shows (the window has grown and
// laid itself out again) and after it: its string names and the chord's
// frets are on the screen, not an empty box.
TEST_F(WindowLayoutTest, TheSentNotesAreDrawnInTheLearningStepAndAfter) {
  const int frets[] = {24, 24, 24, 24, 24, 24};
  window->OnChordSent(frets);
  SentNotesGrid* grid = window->SentGrid();
  ASSERT_TRUE(WaitFor([&] { return window->SentText(AppWindow::kColumns - 1, 5) == "24"; },
                      "the chord in the grid"));
  // The names, and the newest column with its six frets.
  auto names = [&] {
    const wxRect first = grid->NameRect(0), last = grid->NameRect(kStringCount - 1);
    return DarkPixels(wxRect(grid->ClientToScreen(first.GetTopLeft()),
                             grid->ClientToScreen(last.GetBottomRight())));
  };
  auto newest = [&] {
    const wxRect first = grid->CellRect(AppWindow::kColumns - 1, 0);
    const wxRect last = grid->CellRect(AppWindow::kColumns - 1, kStringCount - 1);
    return DarkPixels(wxRect(grid->ClientToScreen(first.GetTopLeft()),
                             grid->ClientToScreen(last.GetBottomRight())));
  };
  // Some of each text's pixels at the least.
  const int least = 6 * window->FromDIP(3);
  const struct {
    const char* state;
    std::function<void()> enter;
  } states[] = {
      {"before learning", [] {}},
      {"learning", [&] { window->Learn()->Start(); }},
      {"after learning", [&] { window->Learn()->Cancel(); }},
  };
  for (const auto& state : states) {
    SCOPED_TRACE(state.state);
    const wxSize before = window->GetSize();
    state.enter();
    if (state.state != states[0].state) {
      ASSERT_TRUE(WaitFor([&] { return window->GetSize() != before; }, "the window resized"));
    }
    EXPECT_TRUE(WaitFor([&] { return names() >= least; }, "the string names drawn"))
        << names() << " dark pixels";
    EXPECT_TRUE(WaitFor([&] { return newest() >= least; }, "the newest chord drawn"))
        << newest() << " dark pixels";
  }
}

// Wine has no MIDI devices: the window says it waits for one.
TEST_F(WindowLayoutTest, WithoutDevicesTheStatusLineSaysSo) {
  EXPECT_TRUE(WaitFor([&] { return !window->Status(WindowIds::SLOT_INPUT_PORT).empty(); },
                      "a word on the input port"))
      << window->Status(WindowIds::SLOT_INPUT_PORT);
}

// A settings file another program holds open cannot be replaced: the
// failed save is told first, ahead of the devices waited for, not behind
// their "(+2 more)".
TEST_F(WindowLayoutTest, ASaveThatFailsIsToldAheadOfTheDevices) {
  ASSERT_TRUE(WaitFor([&] { return !window->Status(WindowIds::SLOT_INPUT_PORT).empty(); },
                      "a word on the input port"));
  const fs::path settings(wxString::FromUTF8(Settings::FilePath()).ToStdWstring());
  const HANDLE held =
      CreateFileW(settings.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
  auto* length =
      dynamic_cast<wxSlider*>(wxWindow::FindWindowById(WindowIds::ID_MIN_LENGTH, window));
  ASSERT_NE(length, nullptr);
  length->SetValue(120);
  wxScrollEvent moved(wxEVT_SCROLL_THUMBRELEASE, length->GetId(), 120);
  moved.SetEventObject(length);
  length->GetEventHandler()->ProcessEvent(moved);
  const wxString line = window->GetStatusBar()->GetStatusText();
  const wxString tip = window->GetStatusBar()->GetToolTipText();
  CloseHandle(held);
  const wxString failed = "Settings could not be saved: ";
  EXPECT_TRUE(line.StartsWith(failed)) << line;
  EXPECT_TRUE(line.EndsWith(" more)")) << line << ": the devices' words after it";
  EXPECT_TRUE(tip.StartsWith(failed)) << tip;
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

  // The text of a message box it shows, or empty.
  std::wstring MessageText() const {
    struct Look {
      DWORD pid;
      std::wstring text;
    } look{m_process.dwProcessId, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
          auto* look = reinterpret_cast<Look*>(param);
          DWORD pid = 0;
          GetWindowThreadProcessId(window, &pid);
          wchar_t kind[16] = {};
          GetClassNameW(window, kind, 16);
          if (pid != look->pid || !IsWindowVisible(window) || std::wstring(kind) != L"#32770")
            return TRUE;
          EnumChildWindows(
              window,
              [](HWND child, LPARAM param) -> BOOL {
                wchar_t kind[16] = {};
                GetClassNameW(child, kind, 16);
                wchar_t text[1024] = {};
                GetWindowTextW(child, text, 1024);
                auto* found = reinterpret_cast<std::wstring*>(param);
                if (std::wstring(kind) == L"Static" && std::wcslen(text) > found->size())
                  *found = text;
                return TRUE;
              },
              reinterpret_cast<LPARAM>(&look->text));
          return look->text.empty();
        },
        reinterpret_cast<LPARAM>(&look));
    return look.text;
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

// ---- What another program of the session puts in the guard's way ----------------

// Named objects of the names the guard's are made from, as another
// program of the session may make them.
class Squatter {
 public:
  enum Kind { Mutex, AnsweringMutex, Event };
  explicit Squatter(Kind kind) {
    const std::wstring name =
        OneCopyName(wxString::FromUTF8(Settings::FilePath()).BeforeLast('\\').utf8_string());
    std::vector<std::wstring> names{name};
    if (name.rfind(L"Local\\", 0) != 0) names.push_back(L"Local\\" + name);
    for (const std::wstring& base : names) {
      Take(kind == Event ? CreateEventW(nullptr, TRUE, FALSE, base.c_str())
                         : CreateMutexW(nullptr, TRUE, base.c_str()));
      if (kind != AnsweringMutex) continue;
      const HANDLE requests = CreateSemaphoreW(nullptr, 0, 32, (base + L"-raise").c_str());
      const HANDLE answers = CreateSemaphoreW(nullptr, 0, 32, (base + L"-raised").c_str());
      Take(requests);
      Take(answers);
      // Answers every request at once, as if it had come to the front.
      m_answering.emplace_back([this, requests, answers] {
        const HANDLE waits[] = {m_quit, requests};
        while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
          ReleaseSemaphore(answers, 1, nullptr);
      });
    }
  }
  ~Squatter() {
    SetEvent(m_quit);
    for (std::thread& answering : m_answering) answering.join();
    for (HANDLE handle : m_handles) CloseHandle(handle);
    CloseHandle(m_quit);
  }
  Squatter(const Squatter&) = delete;
  Squatter& operator=(const Squatter&) = delete;

 private:
  void Take(HANDLE handle) {
    if (handle) m_handles.push_back(handle);
  }
  HANDLE m_quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<HANDLE> m_handles;
  std::vector<std::thread> m_answering;
};

// A mutex of the guard's name held by another program, the same with its
// raise requests answered, an event of that name: none stops a start, none
// ends one without a window, none lets a second copy run beside the first.
TEST_F(ProgramTest, NamedObjectsOfAnotherProgramDoNotFoolTheGuard) {
  const struct {
    const char* name;
    Squatter::Kind kind;
  } cases[] = {{"a mutex", Squatter::Mutex},
               {"a mutex with its requests answered", Squatter::AnsweringMutex},
               {"an event", Squatter::Event}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Squatter squatter(c.kind);
    Program first;
    ASSERT_TRUE(first.Started());
    // The next case is tried whatever became of this one.
    const ::testing::AssertionResult shown =
        WaitFor([&] { return first.Window() != nullptr; }, "the first copy's window");
    EXPECT_TRUE(shown);
    if (!shown) continue;
    const HWND window = first.Window();
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(window) != FALSE; }, "the window minimised"));
    Program second;
    ASSERT_TRUE(second.Started());
    EXPECT_TRUE(WaitFor([&] { return !second.Running(); }, "the second copy ended"));
    EXPECT_EQ(second.Window(), nullptr) << "two windows on one settings file";
    EXPECT_TRUE(WaitFor([&] { return IsIconic(window) == FALSE; }, "the first window restored"));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !first.Running(); }, "the first copy ended"));
  }
}

// A window of the guard's class and name in a program that does not hold
// the lock is not taken for a running copy.
TEST_F(ProgramTest, AWindowNamedAsTheGuardsInAnotherProgramIsNotTakenForIt) {
  WNDCLASSEXW kind{};
  kind.cbSize = sizeof kind;
  // Answers whatever it is sent as a running copy would a raise request.
  kind.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message >= WM_APP) return 0x46524c;
    return DefWindowProcW(window, message, wParam, lParam);
  };
  kind.hInstance = GetModuleHandleW(nullptr);
  kind.lpszClassName = L"FretlaneOneCopy";
  RegisterClassExW(&kind);
  const std::wstring name =
      OneCopyName(wxString::FromUTF8(Settings::FilePath()).BeforeLast('\\').utf8_string());
  const HWND impostor = CreateWindowExW(0, L"FretlaneOneCopy", name.c_str(), WS_POPUP, 0, 0, 0, 0,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(impostor, nullptr);
  Program program;
  ASSERT_TRUE(program.Started());
  EXPECT_TRUE(WaitFor([&] { return program.Window() != nullptr; }, "the program's window"));
  PostMessageW(program.Window(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return !program.Running(); }, "the program ended"));
  DestroyWindow(impostor);
}

// Another program holding the lock file: the user is told what is in the
// way, rather than nothing at all or that Fretlane runs.
TEST_F(ProgramTest, ALockHeldByAnotherProgramIsTold) {
  const fs::path lock = settings.parent_path() / L"Fretlane.lock";
  fs::create_directories(lock.parent_path());
  const HANDLE held = CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
  Program program;
  ASSERT_TRUE(program.Started());
  EXPECT_TRUE(WaitFor([&] { return !program.MessageText().empty() || !program.Running(); },
                      "a word from the program"));
  const std::wstring text = program.MessageText();
  EXPECT_NE(text.find(L"Fretlane.lock"), std::wstring::npos) << fs::path(text).u8string();
  EXPECT_NE(text.find(L"another program"), std::wstring::npos) << fs::path(text).u8string();
  EXPECT_EQ(program.Window(), nullptr);
  CloseHandle(held);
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
  EXPECT_EQ(FileText(settings).find("WindowPlace="), std::string::npos)
      << "the place not saved yet";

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
