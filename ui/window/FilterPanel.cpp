#include "FilterPanel.h"

#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ContentSize.h"
#include "EngineSettings.h"
#include "FilterRange.h"
#include "LabelTips.h"
#include "PanelHost.h"
#include "Settings.h"
#include "WindowIds.h"

namespace {

const char kMinLengthKey[] = "GhostNoteFilter";
const char kMinVelocityKey[] = "MinVelocityFilter";

const char kMinLengthHelp[] =
    "Notes shorter than this are dropped as ghost notes; every note is held back this long "
    "before it is sent";
const char kMinLengthReadoutHelp[] = "The minimum note length, which is also the delay";
const char kMinVelocityHelp[] = "Notes played no harder than this are dropped as soft notes";
const char kMinVelocityReadoutHelp[] =
    "The minimum velocity: a note must be played harder to be sent";

// What a slider tells of each move.
const wxEventTypeTag<wxScrollEvent> kSliderMoves[] = {
    wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
    wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};

// The sliders' length in device-independent pixels: a step of the length
// slider (0 to 200) is at least a pixel.
const int kSliderLength = 200;

// A readout shows a value and takes no typing: made without a frame, it
// takes the group's background, as a label would look.
void LookReadOnly(wxTextCtrl* readout) {
  readout->SetBackgroundColour(readout->GetParent()->GetBackgroundColour());
}

// A label, its slider and the slider's readout, side by side in the row.
void AddSliderRow(wxWindow* group, wxSizer* row, const char* label, int sliderId, int value,
                  int maxValue, const char* sliderTip, int readoutId, const char* format,
                  const char* widest, const char* readoutTip, wxSlider** slider,
                  wxTextCtrl** readout) {
  const int centred = wxALIGN_CENTER_VERTICAL;
  row->Add(new wxStaticText(group, wxID_ANY, label), 0, centred, 0);
  *slider = new wxSlider(group, sliderId, value, 0, maxValue, wxDefaultPosition, wxDefaultSize,
                         wxSL_HORIZONTAL, wxDefaultValidator, "slider");
  // A pixel or more for each value.
  (*slider)->SetMinSize((*slider)->FromDIP(wxSize(kSliderLength, -1)));
  (*slider)->SetToolTip(sliderTip);
  row->Add(*slider, 1, centred, 0);
  *readout = new wxTextCtrl(
      group, readoutId, wxString::Format(format, (*slider)->GetValue()), wxDefaultPosition,
      wxDefaultSize, wxTE_READONLY | wxTE_CENTRE | wxBORDER_NONE, wxDefaultValidator, "text");
  (*readout)->SetInitialSize(SizeForText(*readout, widest, wxSize(50, 23)));
  (*readout)->SetCanFocus(false);  // shows the slider's value: no Tab stop of its own
  LookReadOnly(*readout);
  (*readout)->SetToolTip(readoutTip);
  row->Add(*readout, 0, centred, 0);
}

}  // namespace

FilterPanel::FilterPanel(wxWindow* parent, EngineSettings& engine, Settings& settings,
                         PanelHost& host)
    : wxPanel(parent), m_engine(&engine), m_settings(settings), m_host(host) {
  // Every move of a slider, by mouse, key or wheel.
  for (const wxEventTypeTag<wxScrollEvent>& type : kSliderMoves) {
    Bind(type, &FilterPanel::OnMinLengthScroll, this, WindowIds::ID_MIN_LENGTH);
    Bind(type, &FilterPanel::OnMinVelocityScroll, this, WindowIds::ID_MIN_VELOCITY);
  }
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Note Filter");
  wxWindow* group = box->GetStaticBox();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  box->Add(row, 0, wxALIGN_CENTER_HORIZONTAL, 0);

  // A stored number goes to the engine as the slider can show it.
  long stored;
  if (m_settings.Read(kMinLengthKey, &stored))
    m_engine->SetMinLength(SliderValue(stored, kMaxMinLength));

  AddSliderRow(group, row, "Min &Length:", WindowIds::ID_MIN_LENGTH, m_engine->GetMinLength(),
               kMaxMinLength, kMinLengthHelp, WindowIds::ID_MIN_LENGTH_TEXT, "%d ms", "200 ms",
               kMinLengthReadoutHelp, &m_minLengthSlider, &m_minLengthText);
  row->Add(12, 12, 0, 0, 0);

  if (m_settings.Read(kMinVelocityKey, &stored))
    m_engine->SetMinVelocity(SliderValue(stored, kMaxMinVelocity));
  AddSliderRow(group, row, "Min &Velocity:", WindowIds::ID_MIN_VELOCITY, m_engine->GetMinVelocity(),
               kMaxMinVelocity, kMinVelocityHelp, WindowIds::ID_MIN_VELOCITY_TEXT, "%d", "127",
               kMinVelocityReadoutHelp, &m_minVelocitySlider, &m_minVelocityText);

  auto* note =
      new wxStaticText(group, wxID_ANY,
                       "The length filter requires introducing an input delay\n"
                       "that is equal to the minimum note length.",
                       wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE | wxST_NO_AUTORESIZE);
  note->SetToolTip(
      "A note is known to be no ghost note only once it has lasted the minimum length");
  box->Add(note, 0, wxEXPAND | wxALL, wxSizerFlags::GetDefaultBorder());
  SetSizer(box);
  AddLabelTips(this);
}

void FilterPanel::OnMinLengthScroll(wxScrollEvent&) {
  if (!m_engine) return;
  const int value = m_minLengthSlider->GetValue();
  m_engine->SetMinLength(value);
  m_minLengthText->SetValue(wxString::Format("%d ms", value));
  m_host.SettingSaved(m_settings.Write(kMinLengthKey, static_cast<long>(value)));
}

void FilterPanel::OnMinVelocityScroll(wxScrollEvent&) {
  if (!m_engine) return;
  const int value = m_minVelocitySlider->GetValue();
  m_engine->SetMinVelocity(value);
  m_minVelocityText->SetValue(wxString::Format("%d", value));
  m_host.SettingSaved(m_settings.Write(kMinVelocityKey, static_cast<long>(value)));
}
