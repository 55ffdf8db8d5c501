/*
 * Shows text in a window that paints itself, at a size worked out once from the widest text and
 * the line count. SetLabel and SetColour store a changed value and mark the window for repainting;
 * OnPaint later draws whatever is stored then.
 */
#include "PaintedText.h"

#include <wx/dcbuffer.h>
#include <wx/stattext.h>

PaintedText::PaintedText(wxWindow* parent, wxWindowID id, const wxString& widest, int lines,
                         const wxString& name)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, name) {
  // The buffered DC in OnPaint needs this style; the system then leaves the background to OnPaint.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  const wxSize extent = GetTextExtent(widest);
  // As a label of that many lines: the line height, and a pixel between.
  m_room = wxSize(extent.x, lines * std::max(extent.y, GetCharHeight()) + (lines - 1));
  SetInitialSize();
  Bind(wxEVT_PAINT, &PaintedText::OnPaint, this);
}

wxVisualAttributes PaintedText::GetDefaultAttributes() const {
  return wxStaticText::GetClassDefaultAttributes();
}

void PaintedText::SetLabel(const wxString& text) {
  if (text == m_text) return;
  m_text = text;
  // No erasing is asked for, since OnPaint clears the whole area.
  Refresh(false);
}

void PaintedText::SetColour(const wxColour& colour) {
  if (colour == m_colour) return;
  m_colour = colour;
  Refresh(false);
}

void PaintedText::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // The group's own background, over which a label is drawn.
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  dc.SetFont(GetFont());
  dc.SetTextForeground(m_colour.IsOk() ? m_colour : GetForegroundColour());
  dc.DrawLabel(m_text, wxRect(GetClientSize()), wxALIGN_LEFT | wxALIGN_TOP);
}
