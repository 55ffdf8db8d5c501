// Sent notes: the scrolling tablature of the chords the engine played.
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "AppWindow.h"
#include "ChordPacking.h"
#include "ContentSize.h"

namespace {

// The strings as tablature names them, highest first: what is sent is
// always in standard tuning.
const char* const kStringNames[kStringCount] = {"e", "B", "G", "D", "A", "E"};

}  // namespace

void AppWindow::BuildSentNotes(wxBoxSizer* mainSizer) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, m_panel, "Sent Notes");
  wxWindow* parent = box->GetStaticBox();
  // A digit's width between columns, at whatever scale and font size: 12
  // beside 24 never reads as 1224.
  const int gap = parent->GetTextExtent("0").x;
  auto* grid = new wxFlexGridSizer(kStringCount, kColumns + 1, 1, gap);
  // The newest chord, at the right, in bold.
  const wxFont newest = parent->GetFont().Bold();
  for (int s = 0; s < kStringCount; ++s) {
    auto* name = new wxStaticText(parent, wxID_ANY, kStringNames[s]);
    name->SetToolTip(wxString::Format("String %d%s", s + 1,
                                      s == 0                  ? ", the highest"
                                      : s == kStringCount - 1 ? ", the lowest"
                                                              : ""));
    grid->Add(name, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT, 0);
    for (int t = 0; t < kColumns; ++t) {
      auto* cell = new wxStaticText(parent, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, wxALIGN_CENTRE | wxST_NO_AUTORESIZE);
      cell->SetFont(newest);  // for its size: every column as wide as the newest
      // Room for the widest fret number.
      cell->SetInitialSize(SizeForText(cell, "24"));
      if (t != kColumns - 1) cell->SetFont(parent->GetFont());
      cell->SetToolTip(t == kColumns - 1 ? "The newest chord sent" : "A chord sent earlier");
      grid->Add(cell, 1, wxEXPAND, 0);
      m_sentNotes[t][s] = cell;
    }
  }
  for (int t = 0; t < kColumns; ++t) grid->AddGrowableCol(t + 1);
  for (int s = 0; s < kStringCount; ++s) grid->AddGrowableRow(s);
  // Clear of the group's frame; the grid takes what the window gives
  // beyond its content.
  box->Add(grid, 1, wxEXPAND | wxALL, wxSizerFlags::GetDefaultBorder());
  mainSizer->Add(box, 1, wxEXPAND, 0);
}

void AppWindow::OnChordSent(const int frets[kStringCount]) {
  const PackedChord chord = PackChord(frets);
  auto* event = new wxCommandEvent(EVT_SENT_NOTES, ID_DIALOG);
  event->SetInt(chord.value);
  event->SetExtraLong(chord.extra);
  wxQueueEvent(this, event);
}

void AppWindow::OnNotesSent(wxCommandEvent& event) {
  for (int s = 0; s < kStringCount; ++s) {
    for (int t = 0; t + 1 < kColumns; ++t) {
      m_sentNotes[t][s]->SetLabel(m_sentNotes[t + 1][s]->GetLabel());
    }
  }
  const PackedChord chord{event.GetInt(), event.GetExtraLong()};
  for (int s = 0; s < kStringCount; ++s) {
    const int fret = UnpackChord(chord, s);
    m_sentNotes[kColumns - 1][s]->SetLabel(fret == kNoFret ? wxString()
                                                           : wxString::Format("%d", fret));
  }
}
