#include <windows.h>
#include <wx/msgdlg.h>

#include <cwchar>

#include "ToolkitWindow.h"

// Another program may only ask a Windows window to close (WM_CLOSE), which
// comes as the close box's request.
void CloseWhenDestroyedOutside(wxTopLevelWindow*) {}

namespace {

BOOL CALLBACK PressOk(HWND window, LPARAM) {
  wchar_t name[16] = {};
  // The system's message box is a dialog of this class on this thread.
  if (GetClassNameW(window, name, 16) > 0 && std::wcscmp(name, L"#32770") == 0 &&
      IsWindowVisible(window))
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return TRUE;
}

}  // namespace

// The box is the system's MessageBox, which wxWidgets keeps no handle of.
void EndMessageBox(wxMessageDialog&) { EnumThreadWindows(GetCurrentThreadId(), PressOk, 0); }
