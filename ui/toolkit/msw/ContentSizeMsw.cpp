// What the layout asks of the Windows controls.
#include <windows.h>
#include <wx/display.h>

#include <algorithm>

#include "ContentSize.h"

// A Windows entry is as high as it is asked to be.
int EntryMinHeight(const wxWindow*) { return 0; }

// A Windows list cuts a long entry at its end by itself. Its drop-down is
// made as wide as its entries need each time it opens, since the entries
// change while the window is up.
void CutLongEntries(wxChoice* list) {
  list->Bind(wxEVT_COMBOBOX_DROPDOWN, [list](wxCommandEvent& event) {
    event.Skip();
    int widest = 0;
    for (const wxString& item : list->GetStrings())
      widest = std::max(widest, list->GetTextExtent(item).x);
    const int display = wxDisplay::GetFromWindow(list);
    const int screen =
        wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea().width;
    // The entries' own margins and a scroll bar beside them.
    const int width = widest + list->FromDIP(8) + GetSystemMetrics(SM_CXVSCROLL);
    SendMessageW(static_cast<HWND>(list->GetHandle()), CB_SETDROPPEDWIDTH,
                 static_cast<WPARAM>(std::min(width, screen)), 0);
  });
}
