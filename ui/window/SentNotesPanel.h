#pragma once

#include <wx/panel.h>

#include "SentNotesGrid.h"

// Sent notes: the scrolling tablature of the chords the engine played, one
// row per string, the newest chord in the last column, in a group of its
// own. The grid takes the height the window gives it.
class SentNotesPanel : public wxPanel {
 public:
  static constexpr int kColumns = SentNotes::kColumns;

  SentNotesPanel(wxWindow* parent, SentNotesGrid::Take take);

  // Takes the chords that came (SentNotesGrid::TakeNews).
  bool TakeNews() { return m_grid->TakeNews(); }
  SentNotesGrid* Grid() const { return m_grid; }

 private:
  SentNotesGrid* m_grid = nullptr;
};
