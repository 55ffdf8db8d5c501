// The port list as other programs on the Windows desktop see it: the
// messages of a combo box.
// clang-format off
#include <windows.h>
// clang-format on

#include <algorithm>
#include <cwchar>
#include <string>

#include "PortList.h"

WXLRESULT PortList::MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam) {
  // The index is unsigned, so -1 arrives as a huge number and fails the same test as one past the
  // end; the cases below turn the null into CB_ERR.
  const auto entry = [this](WXWPARAM index) -> const wxString* {
    return index < m_entries.size() ? &m_entries[index] : nullptr;
  };
  switch (message) {
    case CB_GETCOUNT:
      return static_cast<WXLRESULT>(m_entries.size());
    case CB_GETCURSEL:
      return m_selection >= 0 ? m_selection : CB_ERR;
    case CB_GETLBTEXTLEN:
      if (const wxString* text = entry(wParam))
        return static_cast<WXLRESULT>(text->ToStdWstring().size());
      return CB_ERR;
    case CB_GETLBTEXT:
      if (const wxString* text = entry(wParam)) {
        const std::wstring units = text->ToStdWstring();
        // This message brings no buffer size: the caller must have room for the CB_GETLBTEXTLEN
        // count plus the terminator, which is copied too.
        if (lParam)
          std::wmemcpy(reinterpret_cast<wchar_t*>(lParam), units.c_str(), units.size() + 1);
        return static_cast<WXLRESULT>(units.size());
      }
      return CB_ERR;
    case CB_SHOWDROPDOWN:
      // Acts only when the state differs, so a repeated request changes nothing.
      if (wParam && !IsPopupShown()) {
        Popup();
      } else if (!wParam && IsPopupShown()) {
        Dismiss();
      }
      return TRUE;
    case WM_GETTEXTLENGTH:
      return static_cast<WXLRESULT>(GetStringSelection().ToStdWstring().size());
    case WM_GETTEXT: {
      if (wParam == 0 || !lParam) return 0;
      const std::wstring units = GetStringSelection().ToStdWstring();
      // wParam counts the terminator: 5 leaves room for 4 units of a longer text, and 4 is
      // returned. The zero case above keeps the subtraction from wrapping round.
      const std::size_t length = std::min<std::size_t>(units.size(), wParam - 1);
      auto* into = reinterpret_cast<wchar_t*>(lParam);
      std::wmemcpy(into, units.c_str(), length);
      into[length] = L'\0';
      return static_cast<WXLRESULT>(length);
    }
    default:
      return wxComboCtrl::MSWWindowProc(message, wParam, lParam);
  }
}
