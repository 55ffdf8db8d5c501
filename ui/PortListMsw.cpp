// The port list as other programs on the Windows desktop see it: the
// messages of a combo box.
// clang-format off
#include <windows.h>
// clang-format on

#include <algorithm>
#include <cwchar>

#include "PortList.h"

// Answers combo box messages from m_entries and m_selection; the rest go on to wxComboCtrl.
WXLRESULT PortList::MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam) {
  // The index is unsigned, so -1 becomes a huge number and yields null like any index past the
  // end.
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
        return static_cast<WXLRESULT>(text->wc_str().length());
      return CB_ERR;
    case CB_GETLBTEXT:
      if (const wxString* text = entry(wParam)) {
        // Held in a local so that the units outlive the copy. The extra unit copied is the
        // terminator, which the returned length leaves out.
        const wxScopedWCharBuffer units = text->wc_str();
        if (lParam)
          std::wmemcpy(reinterpret_cast<wchar_t*>(lParam), units.data(), units.length() + 1);
        return static_cast<WXLRESULT>(units.length());
      }
      return CB_ERR;
    case CB_SHOWDROPDOWN:
      // Acts only when the popup's state differs from the one asked for.
      if (wParam && !IsPopupShown()) {
        Popup();
      } else if (!wParam && IsPopupShown()) {
        Dismiss();
      }
      return TRUE;
    case WM_GETTEXTLENGTH:
      return static_cast<WXLRESULT>(GetStringSelection().wc_str().length());
    case WM_GETTEXT: {
      // A size of 0 would make wParam - 1 below wrap around.
      if (wParam == 0 || !lParam) return 0;
      const wxScopedWCharBuffer units = GetStringSelection().wc_str();
      // The size counts the terminator: with 5, "Guitar" is cut to "Guit" and 4 is returned.
      const std::size_t length = std::min<std::size_t>(units.length(), wParam - 1);
      auto* into = reinterpret_cast<wchar_t*>(lParam);
      std::wmemcpy(into, units.data(), length);
      into[length] = L'\0';
      return static_cast<WXLRESULT>(length);
    }
    default:
      return wxComboCtrl::MSWWindowProc(message, wParam, lParam);
  }
}
