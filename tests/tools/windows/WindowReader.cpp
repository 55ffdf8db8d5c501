// Reads Fretlane's window as another program on the desktop sees it, for
// the tests of Fretlane.exe under Wine (tests/midi/winmm/WinMmRoadTest.cpp):
//
//   window_reader.exe
//
// Answers one command per line of its standard input, each answer ending
// in a line "end":
//
//   read           "list ID: ENTRY | ENTRY ...", "selected ID: ENTRY" for
//                  each drop-down list of the window, and "status: TEXT",
//                  the status line; "no window" while there is none
//   dropdown ID    opens the drop-down of list ID and closes it again
//   close          asks the window to close, as its close box does
//   desktop MS     waits up to MS milliseconds for Wine's desktop to take
//                  windows: "desktop ready", or "desktop missing"
//
// Ends at the end of its input.
// clang-format off
#include <windows.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "WinMmRules.h"

namespace {

constexpr UINT kPatienceMs = 5000;

std::string Utf8(const std::wstring& text) {
  const std::u16string units(text.begin(), text.end());
  return Utf8FromUtf16(units.data(), units.size());
}

// The program's main window: shown, its title beginning "Fretlane - ".
HWND FindProgramWindow() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND window, LPARAM into) -> BOOL {
        wchar_t title[64] = {};
        GetWindowTextW(window, title, 64);
        if (!IsWindowVisible(window) || std::wstring(title).rfind(L"Fretlane - ", 0) != 0)
          return TRUE;
        *reinterpret_cast<HWND*>(into) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The window's children of a class, or all of them for none.
std::vector<HWND> Children(HWND window, const wchar_t* className) {
  struct Search {
    const wchar_t* className;
    std::vector<HWND> found;
  } search{className, {}};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM into) -> BOOL {
        auto& search = *reinterpret_cast<Search*>(into);
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (!search.className || lstrcmpiW(name, search.className) == 0)
          search.found.push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A message to the program's thread, given up on when it does not answer.
LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window's drop-down lists: the Windows combo boxes, and the controls
// of its own that answer a combo box's messages (the port lists), which
// always hold an entry at least.
std::vector<HWND> Lists(HWND window) {
  std::vector<HWND> lists;
  for (HWND child : Children(window, nullptr)) {
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (lstrcmpiW(name, L"ComboBox") == 0 || Ask(child, CB_GETCOUNT, 0, 0) > 0)
      lists.push_back(child);
  }
  return lists;
}

// A message to the program's thread, given up on when it does not answer.
LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kPatienceMs, &result))
    return -1;
  return static_cast<LRESULT>(result);
}

std::string Entry(HWND list, LRESULT index) {
  const LRESULT length = Ask(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return "?";
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT got =
      Ask(list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return Utf8(text);
}

void Read() {
  const HWND window = FindProgramWindow();
  if (!window) {
    std::printf("no window\n");
    return;
  }
  for (HWND list : Lists(window)) {
    const int id = GetDlgCtrlID(list);
    const LRESULT count = Ask(list, CB_GETCOUNT, 0, 0);
    std::string entries;
    for (LRESULT i = 0; i < count; ++i) entries += (i > 0 ? " | " : "") + Entry(list, i);
    std::printf("list %d: %s\n", id, entries.c_str());
    const LRESULT selected = Ask(list, CB_GETCURSEL, 0, 0);
    std::printf("selected %d: %s\n", id, selected < 0 ? "" : Entry(list, selected).c_str());
  }
  for (HWND bar : Children(window, L"msctls_statusbar32")) {
    wchar_t text[1024] = {};
    Ask(bar, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    std::printf("status: %s\n", Utf8(text).c_str());
  }
}

// Wine's desktop process (explorer) starts when a program first asks for
// the desktop, and marks the desktop with its display driver once it has
// one. A program that asks for a window before then waits 10 s for it at
// most, and when it is later than that (a loaded machine) that program gets
// no windows at all. Asked here, before the program starts.
void WaitForDesktop(int ms) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(ms > 0 ? ms : 0);
  for (;;) {
    if (GetPropW(GetDesktopWindow(), L"__wine_display_device_guid")) {
      std::printf("desktop ready\n");
      return;
    }
    if (GetTickCount64() >= deadline) break;
    Sleep(50);  // nothing tells of the mark: looked at again
  }
  std::printf("desktop missing\n");
}

void DropDown(int id) {
  const HWND window = FindProgramWindow();
  if (!window) return;
  for (HWND list : Lists(window)) {
    if (GetDlgCtrlID(list) != id) continue;
    Ask(list, CB_SHOWDROPDOWN, TRUE, 0);
    Ask(list, CB_SHOWDROPDOWN, FALSE, 0);
  }
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "read") {
      Read();
    } else if (line.rfind("dropdown ", 0) == 0) {
      DropDown(std::atoi(line.c_str() + 9));
    } else if (line.rfind("desktop ", 0) == 0) {
      WaitForDesktop(std::atoi(line.c_str() + 8));
    } else if (line == "close") {
      if (const HWND window = FindProgramWindow()) PostMessageW(window, WM_CLOSE, 0, 0);
    } else {
      std::printf("unknown: %s\n", line.c_str());
    }
    std::printf("end\n");
    std::fflush(stdout);
  }
  return 0;
}
