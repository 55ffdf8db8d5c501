#pragma once

#include <wx/panel.h>

#include "ChordPacking.h"
#include "Guitar.h"

class wxStaticText;

// Sent notes: the scrolling tablature of the chords the engine played, one
// row per string, the newest chord in the last column.
class SentNotesPanel : public wxPanel {
 public:
  static constexpr int kColumns = 26;

  explicit SentNotesPanel(wxWindow* parent);

  // Moves every column one to the left and shows `chord` in the last.
  void ShowChord(const PackedChord& chord);

  wxStaticText* Cell(int column, int string) const { return m_cells[column][string]; }

 private:
  wxStaticText* m_cells[kColumns][kStringCount] = {};
};
