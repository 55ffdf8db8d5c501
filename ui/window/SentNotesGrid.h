#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>

#include "FrameTick.h"
#include "PaintedText.h"
#include "SentNotes.h"

class wxDC;
class wxMouseEvent;
class wxPaintEvent;

// The sent notes grid, drawn by one control: the string names at the left,
// then the chords, the newest in bold at the right. It takes the chords
// that came when the window's frame asks (AppWindow, FrameTick.h), at most
// kPaintsPerSecond times a second and not at all while nothing comes, and
// is drawn only when they changed what it shows.
// Its size depends on its fonts alone, never on what it shows.
class SentNotesGrid : public wxWindow {
 public:
  static constexpr int kPaintsPerSecond = kFramesPerSecond;

  // `take` hands the chords that came since it was last called to the
  // function it is given, oldest first.
  using Take = std::function<void(const std::function<void(const SentChord&)>&)>;
  SentNotesGrid(wxWindow* parent, Take take);

  // Takes the chords that came; true when there were any, and the grid is
  // then drawn again.
  bool TakeNews();

  // What the grid shows, as it reads: a cell's text ("" when empty), where
  // it lies in the control, and in which font.
  wxString Text(int column, int string) const;
  wxRect CellRect(int column, int string) const;
  wxRect NameRect(int string) const;
  wxFont FontOf(int column) const;
  // The tooltip at a point of the control, as the pointer there shows it.
  wxString TipAt(const wxPoint& point) const;
  // How many times the grid took chords and was marked for drawing.
  std::uint64_t Draws() const { return m_draws; }

  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }
  // The colours of a label, as the cells had.
  wxVisualAttributes GetDefaultAttributes() const override { return LabelAttributes(); }

 protected:
  wxSize DoGetBestClientSize() const override;

 private:
  void Measure();
  // Draws each text once, in its font and colours.
  void DrawTexts();
  wxBitmap TextImage(const wxString& text, const wxFont& font, const wxSize& size) const;
  SentNotesLayout Placement() const;
  void OnPaint(wxPaintEvent& event);
  void OnMotion(wxMouseEvent& event);
  // Draws the grid into m_frame, when what it shows or its size changed.
  void Compose();
  void Draw(wxDC& dc);

  Take m_take;
  SentNotes m_notes;
  SentNotesLayout::Metrics m_metrics;
  wxFont m_font, m_newestFont;
  wxColour m_background;  // the group's
  // The size of each fret's text in the two fonts, and of each name, and
  // the texts drawn on the grid's background at the screen's scale: they
  // are measured and drawn once, then only copied at every paint.
  wxSize m_fretSize[2][kMaxFret + 1];
  wxSize m_nameSize[kStringCount];
  wxBitmap m_fretImage[2][kMaxFret + 1];
  wxBitmap m_nameImage[kStringCount];
  // The whole grid as last drawn, at the screen's scale: a paint copies it
  // in one go. The texts are put together in memory, where copying each is
  // cheap; the toolkit gets one picture a paint (under X, one image sent to
  // the server rather than one per text).
  wxBitmap m_frame;
  bool m_frameDrawn = false;
  wxString m_tip;  // the tooltip set
  std::uint64_t m_draws = 0;
};
