#pragma once

#include <wx/combo.h>

#include <vector>

class PortListRows;

// A drop-down list of port names whose cost does not grow with the names it
// holds: taking new entries is keeping them, the closed list draws its
// chosen entry alone and the open drop-down the rows in sight. The same on
// every toolkit.
// - The list has a width of its own, whatever its entries: an entry too
//   long for it shows cut in the middle with an ellipsis (its beginning and
//   its end stay). The open drop-down is as wide as its entries need, up to
//   the screen's width, where it cuts them alike.
// - A choice made with the mouse or the keyboard is told as wxEVT_CHOICE,
//   with the entry's index; wxEVT_COMBOBOX_DROPDOWN comes before the
//   drop-down opens, so that its entries may be read then.
// - Other programs read it as a list too, where the toolkit lets them.
// - Keys: Up, Down, Home, End, Page Up and Page Down choose another entry;
//   Space, Enter, Alt+Down and F4 open the drop-down, whose arrows move
//   through it, Enter or Space choose and Escape closes it.
class PortList : public wxComboCtrl {
 public:
  PortList(wxWindow* parent, int id, const wxString& name);
  ~PortList() override;

  // The entries, in order; the selection is none until set again.
  void Set(const std::vector<wxString>& entries);
  const std::vector<wxString>& Entries() const { return m_entries; }
  unsigned GetCount() const { return static_cast<unsigned>(m_entries.size()); }
  wxString GetString(unsigned n) const;
  wxArrayString GetStrings() const;
  // The index of the entry `text` (ignoring case unless `caseSensitive`),
  // or wxNOT_FOUND.
  int FindString(const wxString& text, bool caseSensitive = false) const;

  int GetSelection() const { return m_selection; }
  // Shows entry `n`, or nothing for wxNOT_FOUND; tells nobody.
  void SetSelection(int n);
  wxString GetStringSelection() const;

  // Whether the closed list shows `text` whole.
  bool ShowsWhole(const wxString& text) const;

#ifdef __WXMSW__
  // Other programs on the desktop read the list, and open its drop-down,
  // with the messages of a Windows combo box (CB_GETCOUNT, CB_GETCURSEL,
  // CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_SHOWDROPDOWN), and read its chosen
  // entry as its text (PortListMsw.cpp).
  WXLRESULT MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam) override;
#endif

 private:
  friend class PortListRows;
  // Entry `n` chosen by the player: shown, and told with wxEVT_CHOICE.
  void Choose(int n);
  void OnKey(wxKeyEvent& event);

  std::vector<wxString> m_entries;
  int m_selection = wxNOT_FOUND;
  PortListRows* m_rows = nullptr;
};
