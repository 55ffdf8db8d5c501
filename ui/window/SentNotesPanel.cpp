#include "SentNotesPanel.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

#include <utility>

SentNotesPanel::SentNotesPanel(wxWindow* parent, SentNotesGrid::Take take) : wxPanel(parent) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Sent Notes");
  m_grid = new SentNotesGrid(box->GetStaticBox(), std::move(take));
  // Clear of the group's frame; the grid takes what the window gives
  // beyond its content.
  box->Add(m_grid, 1, wxEXPAND | wxALL, wxSizerFlags::GetDefaultBorder());
  SetSizer(box);
}
