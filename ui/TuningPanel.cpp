/*
 * Builds a row of six text entries, one per open string, and keeps each valid name in step with
 * the engine and the settings store. The constructor fills every entry from the store and then
 * sends it through OnTuning, the handler that later typing reaches too, so stored and typed names
 * are checked and applied the same way. Each string's index ties together its control id, its
 * settings key and its status slot.
 */
#include "TuningPanel.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "ContentSize.h"
#include "EngineSettings.h"
#include "Guitar.h"
#include "NoteName.h"
#include "PanelHost.h"
#include "Settings.h"
#include "WindowIds.h"

namespace {

// The widest name an entry must show whole.
const char kWidestNoteName[] = "c#-1";

}  // namespace

TuningPanel::TuningPanel(wxWindow* parent, EngineSettings& engine, Settings& settings,
                         PanelHost& host)
    : wxPanel(parent), m_engine(&engine), m_settings(settings), m_host(host) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Guitar Tuning");
  wxWindow* group = box->GetStaticBox();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // Clear of the group's frame, which would otherwise cut the entries.
  box->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, wxSizerFlags::GetDefaultBorder());
  Bind(wxEVT_TEXT, &TuningPanel::OnTuning, this, WindowIds::ID_TUNING_FIRST,
       WindowIds::ID_TUNING_LAST);

  // Lowest string on the left, as the musician looks at the guitar.
  for (int i = kStringCount - 1; i >= 0; --i) {
    // Read leaves `text` alone when the key is missing, so the standard name stands as the
    // default.
    wxString text = kStandardTuningNames[i];
    m_settings.Read(wxString::Format("Tuning%d", i), &text);
    auto* entry = new wxTextCtrl(group, WindowIds::ID_TUNING_FIRST + i, text, wxDefaultPosition,
                                 wxDefaultSize, wxTE_CENTRE, wxDefaultValidator, "text");
    entry->SetInitialSize(SizeForText(entry, kWidestNoteName, wxSize(40, 23)));
    row->Add(entry, 0, 0, 0);
    if (i != 0) row->Add(5, 5, 0, 0, 0);

    // The handler is called directly so that the engine has the tuning before anything is typed.
    // The event needs both the id, which gives the string, and the object, from which the text is
    // read.
    wxCommandEvent apply(wxEVT_TEXT, WindowIds::ID_TUNING_FIRST + i);
    apply.SetEventObject(entry);
    OnTuning(apply);
  }
  SetSizer(box);
}

void TuningPanel::OnTuning(wxCommandEvent& event) {
  const int id = event.GetId();
  if (!m_engine || id < WindowIds::ID_TUNING_FIRST || id > WindowIds::ID_TUNING_LAST) return;
  auto* entry = wxDynamicCast(event.GetEventObject(), wxTextCtrl);
  if (!entry) return;

  const wxString text = entry->GetValue();
  const int string = id - WindowIds::ID_TUNING_FIRST;
  wxString status;
  // An emptied entry, as in the middle of retyping, changes neither the engine nor the store; it
  // only clears the string's message.
  if (!text.empty()) {
    if (const auto note = ParseNoteName(text.ToStdString(wxConvUTF8))) {
      m_engine->SetTuning(string, *note);
      m_host.SettingSaved(m_settings.Write(wxString::Format("Tuning%d", string), text));
    } else {
      status = wxString::Format("Error: Unknown note %s.", text);
    }
  }
  // Reached on all three outcomes: `status` is still empty unless the name was unknown, so a good
  // name removes the error left by a bad one.
  m_host.SetStatus(WindowIds::SLOT_TUNING_FIRST + string, status);
}
