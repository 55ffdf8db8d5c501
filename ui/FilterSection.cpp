// Note filter: minimum note length (also the input delay) and minimum velocity.
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "AppWindow.h"
#include "ContentSize.h"
#include "MidiThread.h"
#include "Settings.h"

namespace {

// A stored number goes to the engine as the slider can show it: one beyond
// the slider's range (0 to `max`) is taken as the range's end.
bool ReadClamped(const Settings& config, const char* key, int max, int* value) {
  long stored;
  if (!config.Read(key, &stored)) return false;
  *value = static_cast<int>(std::clamp(stored, 0L, static_cast<long>(max)));
  return true;
}

// The sliders' length in device-independent pixels: a step of the length
// slider (0 to 200) is at least a pixel.
const int kSliderLength = 200;

// A readout shows a value and takes no typing: made without a frame, it
// takes the group's background, as a label would look.
void LookReadOnly(wxTextCtrl* readout) {
  readout->SetBackgroundColour(readout->GetParent()->GetBackgroundColour());
}

}  // namespace

void AppWindow::BuildFilter(wxBoxSizer* mainSizer) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, m_panel, "Note Filter");
  wxWindow* parent = box->GetStaticBox();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  box->Add(row, 0, wxALIGN_CENTER_HORIZONTAL, 0);

  int stored;
  if (ReadClamped(*m_config, "GhostNoteFilter", 200, &stored)) m_thread->SetMinLength(stored);

  auto* lengthLabel = new wxStaticText(parent, wxID_ANY, "Min &Length:");
  const int centred = wxALIGN_CENTER_VERTICAL;
  row->Add(lengthLabel, 0, centred, 0);
  m_minLengthSlider =
      new wxSlider(parent, ID_MIN_LENGTH, m_thread->GetMinLength(), 0, 200, wxDefaultPosition,
                   wxDefaultSize, wxSL_HORIZONTAL, wxDefaultValidator, "slider");
  // A pixel or more for each value.
  m_minLengthSlider->SetMinSize(m_minLengthSlider->FromDIP(wxSize(kSliderLength, -1)));
  row->Add(m_minLengthSlider, 1, centred, 0);
  m_minLengthText = new wxTextCtrl(
      parent, ID_MIN_LENGTH_TEXT, wxString::Format("%d ms", m_minLengthSlider->GetValue()),
      wxDefaultPosition, wxDefaultSize, wxTE_READONLY | wxTE_CENTRE | wxBORDER_NONE,
      wxDefaultValidator, "text");
  m_minLengthText->SetInitialSize(SizeForText(m_minLengthText, "200 ms", wxSize(50, 23)));
  m_minLengthText->SetCanFocus(false);  // shows the slider's value: no Tab stop of its own
  LookReadOnly(m_minLengthText);
  row->Add(m_minLengthText, 0, centred, 0);
  row->Add(12, 12, 0, 0, 0);

  if (ReadClamped(*m_config, "MinVelocityFilter", 127, &stored)) m_thread->SetMinVelocity(stored);

  auto* velocityLabel = new wxStaticText(parent, wxID_ANY, "Min &Velocity:");
  row->Add(velocityLabel, 0, centred, 0);
  m_minVelocitySlider =
      new wxSlider(parent, ID_MIN_VELOCITY, m_thread->GetMinVelocity(), 0, 127, wxDefaultPosition,
                   wxDefaultSize, wxSL_HORIZONTAL, wxDefaultValidator, "slider");
  m_minVelocitySlider->SetMinSize(m_minVelocitySlider->FromDIP(wxSize(kSliderLength, -1)));
  row->Add(m_minVelocitySlider, 1, centred, 0);
  m_minVelocityText = new wxTextCtrl(
      parent, ID_MIN_VELOCITY_TEXT, wxString::Format("%d", m_minVelocitySlider->GetValue()),
      wxDefaultPosition, wxDefaultSize, wxTE_READONLY | wxTE_CENTRE | wxBORDER_NONE,
      wxDefaultValidator, "text");
  m_minVelocityText->SetInitialSize(SizeForText(m_minVelocityText, "127", wxSize(50, 23)));
  m_minVelocityText->SetCanFocus(false);
  LookReadOnly(m_minVelocityText);
  row->Add(m_minVelocityText, 0, centred, 0);

  auto* note =
      new wxStaticText(parent, wxID_ANY,
                       "The length filter requires introducing an input delay\n"
                       "that is equal to the minimum note length.",
                       wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE | wxST_NO_AUTORESIZE);
  note->SetToolTip(
      "A note is known to be no ghost note only once it has lasted the minimum length");
  box->Add(note, 0, wxEXPAND | wxALL, wxSizerFlags::GetDefaultBorder());
  mainSizer->Add(box, 0, wxEXPAND, 0);
}

void AppWindow::OnMinLengthScroll(wxScrollEvent&) {
  if (!m_thread) return;
  const int value = m_minLengthSlider->GetValue();
  m_thread->SetMinLength(value);
  m_minLengthText->SetValue(wxString::Format("%d ms", value));
  SaveSetting("GhostNoteFilter", static_cast<long>(value));
}

void AppWindow::OnMinVelocityScroll(wxScrollEvent&) {
  if (!m_thread) return;
  const int value = m_minVelocitySlider->GetValue();
  m_thread->SetMinVelocity(value);
  m_minVelocityText->SetValue(wxString::Format("%d", value));
  SaveSetting("MinVelocityFilter", static_cast<long>(value));
}
