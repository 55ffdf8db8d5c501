/*
 * Shows fret numbers as tablature by copying small pictures that were prepared beforehand. Measure
 * takes the text sizes from the plain and the bold font and fills the layout's metrics; DrawTexts
 * then turns each name and fret number into a bitmap of its measured size. TakeNews pulls in new
 * chords and marks the composed picture as stale, and the next paint has Compose rebuild it
 * through Draw; other paints copy the one that was kept. Whatever changes the notes or the small
 * bitmaps has to clear m_frameDrawn, or the old picture stays on screen.
 */
#include "SentNotesGrid.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <algorithm>
#include <utility>

#include "ContentSize.h"

namespace {

// The strings as tablature names them, highest first: what is sent is
// always in standard tuning.
const char* const kStringNames[kStringCount] = {"e", "B", "G", "D", "A", "E"};

// The widest fret a cell shows.
const char kWidestFret[] = "24";

// Between the cells.
const char kGridHelp[] = "The chords sent, one row per string, the newest at the right.";

wxRect ToRect(const SentNotesLayout::Rect& r) { return wxRect(r.x, r.y, r.width, r.height); }

}  // namespace

SentNotesGrid::SentNotesGrid(wxWindow* parent, Take take)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE, "sentNotes"),
      m_take(std::move(take)) {
  // Every pixel is painted, through a buffer where the toolkit has none.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Comes before SetInitialSize, which asks DoGetBestClientSize, and that works from the metrics
  // set here.
  Measure();
  SetInitialSize();
  m_tip = kGridHelp;
  SetToolTip(m_tip);
  Bind(wxEVT_PAINT, &SentNotesGrid::OnPaint, this);
  Bind(wxEVT_MOTION, &SentNotesGrid::OnMotion, this);
  Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
    event.Skip();
    Measure();
    InvalidateBestSize();
  });
  // New colours leave every text's size as it was, so the images are drawn again without
  // measuring. ForgetLabelAttributes comes before DrawTexts, whose images take their text colour
  // from LabelAttributes.
  Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
    event.Skip();
    ForgetLabelAttributes();
    m_background = GetParent()->GetBackgroundColour();
    DrawTexts();
    Refresh();
  });
}

void SentNotesGrid::Measure() {
  m_font = GetFont();
  m_newestFont = m_font.Bold();
  m_background = GetParent()->GetBackgroundColour();
  wxClientDC dc(this);
  // The first index of the fret arrays is the font: 0 is the plain one, 1 the bold one of the
  // newest column. Draw relies on this when it uses a bool as the index.
  for (int f = 0; f < 2; ++f) {
    dc.SetFont(f == 0 ? m_font : m_newestFont);
    for (int fret = 0; fret <= kMaxFret; ++fret)
      m_fretSize[f][fret] = dc.GetTextExtent(wxString::Format("%d", fret));
  }
  dc.SetFont(m_font);
  int nameWidth = 0;
  for (int s = 0; s < kStringCount; ++s) {
    m_nameSize[s] = dc.GetTextExtent(kStringNames[s]);
    nameWidth = std::max(nameWidth, m_nameSize[s].x);
  }
  // A digit's width between columns, at whatever scale and font size: 12
  // beside 24 never reads as 1224.
  const int gap = dc.GetTextExtent("0").x;
  int lineHeight = dc.GetCharHeight();
  dc.SetFont(m_newestFont);
  // Every column as wide as the newest, whose font is bold.
  const wxSize widest = dc.GetTextExtent(kWidestFret);
  // The rows are as high as the taller of the two fonts needs, so the bold column lines up with
  // the others.
  lineHeight = std::max(lineHeight, std::max(widest.y, dc.GetCharHeight()));
  m_metrics = SentNotesLayout::Metrics{nameWidth, widest.x, lineHeight, gap};
  DrawTexts();
}

wxBitmap SentNotesGrid::TextImage(const wxString& text, const wxFont& font,
                                  const wxSize& size) const {
  // At the screen's scale, so that it is as sharp as text drawn directly.
  wxBitmap image;
  // The size is in logical pixels: at a scale factor of 2, a text of 14 by 16 gets a bitmap of 28
  // by 32 physical pixels.
  image.CreateWithDIPSize(size, GetContentScaleFactor());
  wxMemoryDC dc(image);
  // The image is opaque, so it is filled with the same background as the grid; otherwise each text
  // would show as a box when copied into the frame. A change of m_background therefore needs
  // DrawTexts again.
  dc.SetBackground(wxBrush(m_background));
  dc.Clear();
  dc.SetFont(MemoryFont(this, font));
  dc.SetTextForeground(LabelAttributes().colFg);
  dc.DrawText(text, 0, 0);
  return image;
}

void SentNotesGrid::DrawTexts() {
  for (int f = 0; f < 2; ++f) {
    for (int fret = 0; fret <= kMaxFret; ++fret)
      m_fretImage[f][fret] = TextImage(wxString::Format("%d", fret), f == 0 ? m_font : m_newestFont,
                                       m_fretSize[f][fret]);
  }
  for (int s = 0; s < kStringCount; ++s)
    m_nameImage[s] = TextImage(kStringNames[s], m_font, m_nameSize[s]);
  // The composed frame holds copies of the previous images, so it has to be put together again.
  m_frameDrawn = false;
}

wxSize SentNotesGrid::DoGetBestClientSize() const {
  int width, height;
  SentNotesLayout::MinSize(m_metrics, &width, &height);
  return wxSize(width, height);
}

// Worked out from the current client size at each call, so painting, hit testing and the cell
// rectangles agree after a resize with no stored layout to update.
SentNotesLayout SentNotesGrid::Placement() const {
  const wxSize size = GetClientSize();
  return SentNotesLayout(m_metrics, size.x, size.y);
}

// News is recognised by the count of added chords differing before and after the take. With an
// empty Take the count stays the same and the result is false.
bool SentNotesGrid::TakeNews() {
  const std::uint64_t before = m_notes.Added();
  if (m_take) m_take([this](const SentChord& chord) { m_notes.Add(chord); });
  if (m_notes.Added() == before) return false;
  ++m_draws;
  m_frameDrawn = false;
  // No erasing is needed: Draw clears the whole picture before it places the texts.
  Refresh(false);
  return true;
}

wxString SentNotesGrid::Text(int column, int string) const {
  return wxString::FromUTF8(m_notes.Text(column, string));
}

wxRect SentNotesGrid::CellRect(int column, int string) const {
  return ToRect(Placement().Cell(column, string));
}

wxRect SentNotesGrid::NameRect(int string) const { return ToRect(Placement().Name(string)); }

wxFont SentNotesGrid::FontOf(int column) const {
  return column == SentNotes::kNewest ? m_newestFont : m_font;
}

wxString SentNotesGrid::TipAt(const wxPoint& point) const {
  int column, string;
  if (!Placement().HitTest(point.x, point.y, &column, &string)) return kGridHelp;
  // A hit with a negative column lies on the string names. The index counts from 0, so string 0
  // reads "String 1, the highest".
  if (column < 0) {
    return wxString::Format("String %d%s", string + 1,
                            string == 0                  ? ", the highest"
                            : string == kStringCount - 1 ? ", the lowest"
                                                         : "");
  }
  return column == SentNotes::kNewest ? "The newest chord sent" : "A chord sent earlier";
}

void SentNotesGrid::OnMotion(wxMouseEvent& event) {
  event.Skip();
  const wxString tip = TipAt(event.GetPosition());
  // The pointer sends many motion events inside one cell; the tooltip is set again only when its
  // text differs.
  if (tip == m_tip) return;
  m_tip = tip;
  SetToolTip(tip);
}

void SentNotesGrid::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  Compose();
  // Where the toolkit draws what lies beneath first (GTK), the picture has
  // the group's colour under its texts, as the labels' had.
  if (m_frame.IsOk()) dc.DrawBitmap(m_frame, 0, 0);
}

void SentNotesGrid::Compose() {
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  // The bitmap is reused while its logical size and scale both match. Moving to a screen with
  // another scale makes a new one even at the same size.
  const bool fits = m_frame.IsOk() && m_frame.GetLogicalSize() == size &&
                    m_frame.GetScaleFactor() == GetContentScaleFactor();
  if (fits && m_frameDrawn) return;
  if (!fits) m_frame.CreateWithDIPSize(size, GetContentScaleFactor());
  wxMemoryDC dc(m_frame);
  Draw(dc);
  // A bitmap should not stay selected in a memory DC while another DC draws it, so it is released
  // before OnPaint copies it.
  dc.SelectObject(wxNullBitmap);
  m_frameDrawn = true;
}

void SentNotesGrid::Draw(wxDC& dc) {
  dc.SetBackground(wxBrush(m_background));
  dc.Clear();
  const SentNotesLayout layout = Placement();
  for (int s = 0; s < kStringCount; ++s) {
    // Right-aligned, at the middle of the row.
    const SentNotesLayout::Rect r = layout.Name(s);
    dc.DrawBitmap(m_nameImage[s], r.x + r.width - m_nameSize[s].x,
                  r.y + (r.height - m_nameSize[s].y) / 2);
  }
  for (int t = 0; t < SentNotes::kColumns; ++t) {
    const bool newest = t == SentNotes::kNewest;
    for (int s = 0; s < kStringCount; ++s) {
      const int fret = m_notes.Fret(t, s);
      // An empty cell has a negative fret. The upper bound keeps the index inside the arrays,
      // which hold images for 0 to kMaxFret.
      if (fret < 0 || fret > kMaxFret) continue;
      // Centred in its cell.
      const wxSize size = m_fretSize[newest][fret];
      const SentNotesLayout::Rect r = layout.Cell(t, s);
      // A text 8 wide in a cell 20 wide starts (20 - 8) / 2 = 6 from the cell's left edge.
      dc.DrawBitmap(m_fretImage[newest][fret], r.x + (r.width - size.x) / 2,
                    r.y + (r.height - size.y) / 2);
    }
  }
}
