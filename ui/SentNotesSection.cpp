// Sent notes: the scrolling tablature of the chords the engine played.
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "AppWindow.h"
#include "ChordPacking.h"
#include "ContentSize.h"

void AppWindow::BuildSentNotes(wxBoxSizer* mainSizer) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, m_panel, "Sent Notes");
  wxWindow* parent = box->GetStaticBox();
  auto* grid = new wxGridSizer(kStringCount, kColumns, 1, 1);
  for (int s = 0; s < kStringCount; ++s) {
    for (int t = 0; t < kColumns; ++t) {
      m_sentNotes[t][s] = new wxStaticText(parent, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                           wxDefaultSize, wxALIGN_CENTRE | wxST_NO_AUTORESIZE);
      // Room for the widest fret number.
      m_sentNotes[t][s]->SetInitialSize(SizeForText(m_sentNotes[t][s], "24"));
      grid->Add(m_sentNotes[t][s], 1, wxEXPAND, 0);
    }
  }
  // Clear of the group's frame.
  // The grid takes what the window gives beyond its content.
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
