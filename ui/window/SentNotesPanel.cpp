#include "SentNotesPanel.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "ContentSize.h"

namespace {

// The strings as tablature names them, highest first: what is sent is
// always in standard tuning.
const char* const kStringNames[kStringCount] = {"e", "B", "G", "D", "A", "E"};

}  // namespace

SentNotesPanel::SentNotesPanel(wxWindow* parent) : wxPanel(parent) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Sent Notes");
  wxWindow* group = box->GetStaticBox();
  // A digit's width between columns, at whatever scale and font size: 12
  // beside 24 never reads as 1224.
  const int gap = group->GetTextExtent("0").x;
  auto* grid = new wxFlexGridSizer(kStringCount, kColumns + 1, 1, gap);
  // The newest chord, at the right, in bold.
  const wxFont newest = group->GetFont().Bold();
  for (int s = 0; s < kStringCount; ++s) {
    auto* name = new wxStaticText(group, wxID_ANY, kStringNames[s]);
    name->SetToolTip(wxString::Format("String %d%s", s + 1,
                                      s == 0                  ? ", the highest"
                                      : s == kStringCount - 1 ? ", the lowest"
                                                              : ""));
    grid->Add(name, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT, 0);
    for (int t = 0; t < kColumns; ++t) {
      auto* cell = new wxStaticText(group, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, wxALIGN_CENTRE | wxST_NO_AUTORESIZE);
      cell->SetFont(newest);  // for its size: every column as wide as the newest
      // Room for the widest fret number.
      cell->SetInitialSize(SizeForText(cell, "24"));
      if (t != kColumns - 1) cell->SetFont(group->GetFont());
      cell->SetToolTip(t == kColumns - 1 ? "The newest chord sent" : "A chord sent earlier");
      grid->Add(cell, 1, wxEXPAND, 0);
      m_cells[t][s] = cell;
    }
  }
  for (int t = 0; t < kColumns; ++t) grid->AddGrowableCol(t + 1);
  for (int s = 0; s < kStringCount; ++s) grid->AddGrowableRow(s);
  // Clear of the group's frame; the grid takes what the window gives
  // beyond its content.
  box->Add(grid, 1, wxEXPAND | wxALL, wxSizerFlags::GetDefaultBorder());
  SetSizer(box);
}

void SentNotesPanel::ShowChord(const PackedChord& chord) {
  for (int s = 0; s < kStringCount; ++s) {
    for (int t = 0; t + 1 < kColumns; ++t) {
      m_cells[t][s]->SetLabel(m_cells[t + 1][s]->GetLabel());
    }
  }
  for (int s = 0; s < kStringCount; ++s) {
    const int fret = UnpackChord(chord, s);
    m_cells[kColumns - 1][s]->SetLabel(fret == kNoFret ? wxString() : wxString::Format("%d", fret));
  }
}
