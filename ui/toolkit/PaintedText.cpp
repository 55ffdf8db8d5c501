#include "PaintedText.h"

#include <wx/arrstr.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include <algorithm>
#include <optional>

#include "ContentSize.h"

PaintedText::PaintedText(wxWindow* parent, wxWindowID id, const wxString& widest, int lines,
                         const wxString& name)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, name) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  const wxSize extent = GetTextExtent(widest);
  // As a label of that many lines: the line height, and a pixel between.
  m_line = std::max(extent.y, GetCharHeight());
  m_room = wxSize(extent.x, lines * m_line + (lines - 1));
  SetInitialSize();
  m_background = parent->GetBackgroundColour();
  m_font = GetFont();
  Bind(wxEVT_PAINT, &PaintedText::OnPaint, this);
  Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& event) {
    event.Skip();
    m_pointerOver = true;
    if (GetToolTipText() != m_tip) SetToolTip(m_tip);
  });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
    event.Skip();
    m_pointerOver = false;
  });
  Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
    event.Skip();
    ForgetLabelAttributes();
    m_background = GetParent()->GetBackgroundColour();
    Refresh();
  });
}

namespace {

std::optional<wxVisualAttributes>& Cached() {
  static std::optional<wxVisualAttributes> attributes;
  return attributes;
}

}  // namespace

const wxVisualAttributes& LabelAttributes() {
  std::optional<wxVisualAttributes>& cached = Cached();
  if (!cached) cached = wxStaticText::GetClassDefaultAttributes();
  return *cached;
}

void ForgetLabelAttributes() { Cached().reset(); }

void PaintedText::SetLabel(const wxString& text) {
  if (text == m_text) return;
  m_text = text;
  Refresh(false);
}

const wxBitmap& PaintedText::Image(const wxColour& colour) {
  const auto key = std::make_pair(m_text, colour.GetRGBA());
  auto found = m_images.find(key);
  if (found != m_images.end()) return found->second;
  if (m_images.size() >= 64) m_images.clear();
  // Letters alone, on a clear ground.
  wxImage letters;
  {
    wxBitmap ground;
    ground.CreateWithDIPSize(GetClientSize(), GetContentScaleFactor(), 32);
    wxMemoryDC dc(ground);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetFont(MemoryFont(this, m_font));
    dc.SetTextForeground(*wxWHITE);
    int y = 0;
    for (const wxString& text : wxSplit(m_text, '\n', '\0')) {
      dc.DrawText(text, 0, y);
      y += m_line + 1;
    }
    dc.SelectObject(wxNullBitmap);
    letters = ground.ConvertToImage();
  }
  // How much of each pixel is letter: its grey, as the alpha of the colour.
  wxImage image(letters.GetSize());
  image.InitAlpha();
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
      image.SetAlpha(x, y, letters.GetGreen(x, y));
    }
  }
  return m_images.emplace(key, wxBitmap(image, -1, GetContentScaleFactor())).first->second;
}

void PaintedText::SetTip(const wxString& tip) {
  if (tip == m_tip) return;
  m_tip = tip;
  if (m_pointerOver) SetToolTip(tip);
}

void PaintedText::SetColour(const wxColour& colour) {
  if (colour == m_colour) return;
  m_colour = colour;
  Refresh(false);
}

void PaintedText::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // Where the toolkit draws what lies beneath first (GTK), the text goes
  // over that, as a label's does; into a buffer, over the parent's colour.
  if (!IsDoubleBuffered()) {
    dc.SetBackground(wxBrush(m_background));
    dc.Clear();
  }
  dc.SetFont(m_font);
  dc.SetTextForeground(m_colour.IsOk() ? m_colour : LabelAttributes().colFg);
  // From the top left, a line at each line break.
  if (IsDoubleBuffered()) {
    // Over what the toolkit drew beneath, with the edges of the letters
    // blended into it.
    dc.DrawBitmap(Image(m_colour.IsOk() ? m_colour : LabelAttributes().colFg), 0, 0, true);
    return;
  }
  int y = 0;
  for (const wxString& text : wxSplit(m_text, '\n', '\0')) {
    dc.DrawText(text, 0, y);
    y += m_line + 1;
  }
}
