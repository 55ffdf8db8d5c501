/*
 * Lays out a fixed grid of text cells and scrolls chords through it; the cell labels are the only
 * record of past chords, so each update works from what the grid already shows.
 */
#include "SentNotesPanel.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "ContentSize.h"

SentNotesPanel::SentNotesPanel(wxWindow* parent) : wxPanel(parent) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Sent Notes");
  wxWindow* group = box->GetStaticBox();
  auto* grid = new wxGridSizer(kStringCount, kColumns, 1, 1);
  // wxGridSizer fills row by row, so strings must be the outer loop even though m_cells is indexed
  // column first.
  for (int s = 0; s < kStringCount; ++s) {
    for (int t = 0; t < kColumns; ++t) {
      m_cells[t][s] = new wxStaticText(group, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                       wxDefaultSize, wxALIGN_CENTRE | wxST_NO_AUTORESIZE);
      // Room for the widest fret number.
      m_cells[t][s]->SetInitialSize(SizeForText(m_cells[t][s], "24"));
      grid->Add(m_cells[t][s], 1, wxEXPAND, 0);
    }
  }
  // Clear of the group's frame.
  box->Add(grid, 0, wxEXPAND | wxALL, wxSizerFlags::GetDefaultBorder());
  SetSizer(box);
}

void SentNotesPanel::ShowChord(const PackedChord& chord) {
  for (int s = 0; s < kStringCount; ++s) {
    // Going left to right reads each label before it is overwritten; column 0's old label is
    // dropped, and the last copy is column 25 into 24.
    for (int t = 0; t + 1 < kColumns; ++t) {
      m_cells[t][s]->SetLabel(m_cells[t + 1][s]->GetLabel());
    }
  }
  for (int s = 0; s < kStringCount; ++s) {
    const int fret = UnpackChord(chord, s);
    // The shift leaves the previous chord in this column, so a string without a fret needs the
    // empty label to clear its old number.
    m_cells[kColumns - 1][s]->SetLabel(fret == kNoFret ? wxString() : wxString::Format("%d", fret));
  }
}
