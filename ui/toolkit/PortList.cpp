#include "PortList.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/vlbox.h>

#include <algorithm>

namespace {

// Room left and right of a row's text, in device-independent pixels.
constexpr int kRowMargin = 4;

// `text` as far as `width` pixels show it: cut in the middle with an
// ellipsis when it is longer.
wxString Fitted(const wxString& text, const wxDC& dc, int width) {
  if (dc.GetTextExtent(text).x <= width) return text;
  return wxControl::Ellipsize(text, dc, wxELLIPSIZE_MIDDLE, std::max(width, 0));
}

}  // namespace

// The open drop-down: a virtual list that draws the list's entries in sight
// and keeps none of its own. Made when it first opens.
class PortListRows : public wxVListBox, public wxComboPopup {
 public:
  explicit PortListRows(PortList& list) : m_list(list) {}

  bool Create(wxWindow* parent) override {
    if (!wxVListBox::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE))
      return false;
    Bind(wxEVT_MOTION, &PortListRows::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &PortListRows::OnLeftUp, this);
    Bind(wxEVT_CHAR_HOOK, &PortListRows::OnKeyDown, this);
    return true;
  }
  bool LazyCreate() override { return true; }
  wxWindow* GetControl() override { return this; }
  wxString GetStringValue() const override { return m_list.GetStringSelection(); }

  // The entries are read as the drop-down opens; the chosen one is in sight.
  void OnPopup() override {
    Follow();
    if (GetSelection() >= 0) ScrollToRow(static_cast<size_t>(GetSelection()));
  }

  // The list took other entries, or another selection, while open.
  void Follow() {
    if (!GetHandle()) return;
    SetItemCount(m_list.m_entries.size());
    SetSelection(m_list.m_selection);
    Refresh();
  }

  // As wide as the widest entry, as far as the screen is wide; as high as
  // the entries, as far as there is room.
  wxSize GetAdjustedSize(int minWidth, int, int maxHeight) override {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    int widest = 0;
    for (const wxString& entry : m_list.m_entries)
      widest = std::max(widest, dc.GetTextExtent(entry).x);
    const int display = wxDisplay::GetFromWindow(&m_list);
    const int screen =
        wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea().width;
    const int rows = static_cast<int>(m_list.m_entries.size()) * RowHeight();
    const int frame = 2 * FromDIP(1);
    const int bar =
        rows + frame > maxHeight ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) : 0;
    const int width = widest + 2 * FromDIP(kRowMargin) + frame + std::max(bar, 0);
    return wxSize(std::min(std::max(width, minWidth), screen),
                  std::max(std::min(rows + frame, maxHeight), RowHeight() + frame));
  }

  // The closed list: its chosen entry, cut to its width.
  void PaintComboControl(wxDC& dc, const wxRect& rect) override {
    m_list.PrepareBackground(dc, rect, 0);
    const wxString chosen = m_list.GetStringSelection();
    if (chosen.empty()) return;
    const int indent = m_list.GetMargins().x;
    dc.SetFont(m_list.GetFont());
    dc.DrawText(Fitted(chosen, dc, rect.width - 2 * indent), rect.x + indent,
                rect.y + (rect.height - dc.GetCharHeight()) / 2);
  }

  void OnComboKeyEvent(wxKeyEvent& event) override { m_list.OnKey(event); }

 protected:
  wxCoord OnMeasureItem(size_t) const override { return RowHeight(); }

  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override {
    if (n >= m_list.m_entries.size()) return;
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsSelected(n) ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                       : GetForegroundColour());
    const int margin = FromDIP(kRowMargin);
    dc.DrawText(Fitted(m_list.m_entries[n], dc, rect.width - 2 * margin), rect.x + margin,
                rect.y + (rect.height - dc.GetCharHeight()) / 2);
  }

 private:
  friend class PortList;

  int RowHeight() const { return GetCharHeight() + 2 * FromDIP(3); }

  void OnMotion(wxMouseEvent& event) {
    const int row = VirtualHitTest(event.GetPosition().y);
    if (row != wxNOT_FOUND && row != GetSelection()) SetSelection(row);
    event.Skip();
  }
  void OnLeftUp(wxMouseEvent& event) {
    const int row = VirtualHitTest(event.GetPosition().y);
    if (row == wxNOT_FOUND) return event.Skip();
    ChooseRow(row);
  }
  // The keys of the open drop-down, taken as they come, before any control
  // would see them: it has the keyboard's focus in a window of its own, or
  // the list has it.
  void OnKeyDown(wxKeyEvent& event) {
    const int count = static_cast<int>(GetItemCount());
    const int at = GetSelection();
    const int page = std::max(1, static_cast<int>(GetVisibleRowsEnd() - GetVisibleRowsBegin()) - 1);
    int to = at;
    switch (event.GetKeyCode()) {
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER:
      case WXK_SPACE:
        if (at != wxNOT_FOUND) return ChooseRow(at);
        return Dismiss();
      case WXK_ESCAPE:
      case WXK_TAB:
      case WXK_F4:
        return Dismiss();
      case WXK_UP:
      case WXK_NUMPAD_UP:
        if (event.AltDown()) return Dismiss();
        to = at - 1;
        break;
      case WXK_DOWN:
      case WXK_NUMPAD_DOWN:
        to = at + 1;
        break;
      case WXK_PAGEUP:
      case WXK_NUMPAD_PAGEUP:
        to = at - page;
        break;
      case WXK_PAGEDOWN:
      case WXK_NUMPAD_PAGEDOWN:
        to = at < 0 ? page : at + page;
        break;
      case WXK_HOME:
      case WXK_NUMPAD_HOME:
        to = 0;
        break;
      case WXK_END:
      case WXK_NUMPAD_END:
        to = count - 1;
        break;
      default:
        return event.Skip();
    }
    if (count == 0) return;
    to = std::clamp(to, 0, count - 1);
    SetSelection(to);  // and scrolled into sight
  }
  void ChooseRow(int row) {
    Dismiss();
    m_list.Choose(row);
  }

  PortList& m_list;
};

PortList::PortList(wxWindow* parent, int id, const wxString& name)
    : wxComboCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxCB_READONLY,
                  wxDefaultValidator, name) {
  m_rows = new PortListRows(*this);
  SetPopupControl(m_rows);
  // The keys of the open drop-down are its own: Escape closes it, not the
  // window, and Enter chooses. Where the toolkit leaves the focus here while
  // it is open, they come here first.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (!IsPopupShown()) return event.Skip();
    m_rows->OnKeyDown(event);
  });
}

PortList::~PortList() {
  // Closed while the entries it shows are still here.
  if (IsPopupShown()) HidePopup(true);
}

void PortList::Set(const std::vector<wxString>& entries) {
  m_entries = entries;
  m_selection = wxNOT_FOUND;
  if (IsPopupShown()) m_rows->Follow();
  Refresh();
}

wxString PortList::GetString(unsigned n) const {
  return n < m_entries.size() ? m_entries[n] : wxString();
}

wxArrayString PortList::GetStrings() const {
  wxArrayString strings;
  strings.reserve(m_entries.size());
  for (const wxString& entry : m_entries) strings.Add(entry);
  return strings;
}

int PortList::FindString(const wxString& text, bool caseSensitive) const {
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i].IsSameAs(text, caseSensitive)) return static_cast<int>(i);
  }
  return wxNOT_FOUND;
}

void PortList::SetSelection(int n) {
  const int selection = n >= 0 && n < static_cast<int>(m_entries.size()) ? n : wxNOT_FOUND;
  if (selection == m_selection) return;
  m_selection = selection;
  if (IsPopupShown()) m_rows->Follow();
  Refresh();
}

wxString PortList::GetStringSelection() const {
  return m_selection >= 0 ? m_entries[static_cast<std::size_t>(m_selection)] : wxString();
}

bool PortList::ShowsWhole(const wxString& text) const {
  return GetTextExtent(text).x <= GetTextRect().width - 2 * GetMargins().x;
}

void PortList::Choose(int n) {
  if (n < 0 || n >= static_cast<int>(m_entries.size())) return;
  SetSelection(n);
  wxCommandEvent event(wxEVT_CHOICE, GetId());
  event.SetEventObject(this);
  event.SetInt(n);
  event.SetString(m_entries[static_cast<std::size_t>(n)]);
  ProcessWindowEvent(event);
}

void PortList::OnKey(wxKeyEvent& event) {
  if (event.HasAnyModifiers()) return event.Skip();
  const int last = static_cast<int>(m_entries.size()) - 1;
  const int page = 10;
  int to = m_selection;
  switch (event.GetKeyCode()) {
    case WXK_SPACE:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      Popup();
      return;
    case WXK_UP:
    case WXK_NUMPAD_UP:
      to = m_selection < 0 ? 0 : m_selection - 1;
      break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
      to = m_selection + 1;
      break;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
      to = m_selection - page;
      break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
      to = m_selection < 0 ? page - 1 : m_selection + page;
      break;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
      to = 0;
      break;
    case WXK_END:
    case WXK_NUMPAD_END:
      to = last;
      break;
    default:
      return event.Skip();
  }
  if (last < 0) return;
  to = std::clamp(to, 0, last);
  if (to != m_selection) Choose(to);
}
