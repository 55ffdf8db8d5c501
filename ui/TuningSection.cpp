// Guitar tuning: one note name per open string.
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "AppWindow.h"
#include "ContentSize.h"
#include "MidiThread.h"
#include "NoteName.h"
#include "Settings.h"

namespace {

// The widest name an entry must show whole.
const char kWidestNoteName[] = "c#-1";

}  // namespace

void AppWindow::BuildTuning(wxBoxSizer* mainSizer) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, m_panel, "Guitar Tuning");
  wxWindow* parent = box->GetStaticBox();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // Clear of the group's frame, which would otherwise cut the entries.
  box->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, wxSizerFlags::GetDefaultBorder());

  // Lowest string on the left, as the musician looks at the guitar.
  for (int i = kStringCount - 1; i >= 0; --i) {
    wxString text = kStandardTuningNames[i];
    m_config->Read(wxString::Format("Tuning%d", i), &text);
    auto* entry = new wxTextCtrl(parent, ID_TUNING_FIRST + i, text, wxDefaultPosition,
                                 wxDefaultSize, wxTE_CENTRE, wxDefaultValidator, "text");
    entry->SetInitialSize(SizeForText(entry, kWidestNoteName, wxSize(40, 23)));
    row->Add(entry, 0, 0, 0);
    if (i != 0) row->Add(5, 5, 0, 0, 0);

    wxCommandEvent apply(wxEVT_TEXT, ID_TUNING_FIRST + i);
    apply.SetEventObject(entry);
    OnTuning(apply);
  }
  mainSizer->Add(box, 0, wxEXPAND, 0);
}

void AppWindow::OnTuning(wxCommandEvent& event) {
  const int id = event.GetId();
  if (!m_thread || id < ID_TUNING_FIRST || id > ID_TUNING_LAST) return;
  auto* entry = wxDynamicCast(event.GetEventObject(), wxTextCtrl);
  if (!entry) return;

  const wxString text = entry->GetValue();
  const int string = id - ID_TUNING_FIRST;
  wxString& status = m_status[SLOT_TUNING_FIRST + string];
  if (text.empty()) {
    status.clear();
  } else if (const auto note = ParseNoteName(text.ToStdString(wxConvUTF8))) {
    m_thread->SetTuning(string, *note);
    SaveSetting(wxString::Format("Tuning%d", string), text);
    status.clear();
  } else {
    status = wxString::Format("Error: Unknown note %s.", text);
  }
  UpdateStatus();
}
