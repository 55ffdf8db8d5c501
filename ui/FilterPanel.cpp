/*
 * Shows two sliders that set the shortest and the softest note the engine lets through, each with
 * a read-only text beside it. On construction, stored numbers go to the engine first and the
 * sliders then start from what the engine reports. After that, data runs the other way: a scroll
 * event sends the slider's value to the engine, the text and the settings store, and the host
 * hears whether the save worked.
 */
#include "FilterPanel.h"

#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ContentSize.h"
#include "EngineSettings.h"
#include "FilterRange.h"
#include "PanelHost.h"
#include "Settings.h"
#include "WindowIds.h"

namespace {

// Values are stored under these strings, so changing one would leave the numbers users already
// saved unread.
const char kMinLengthKey[] = "GhostNoteFilter";
const char kMinVelocityKey[] = "MinVelocityFilter";

}  // namespace

FilterPanel::FilterPanel(wxWindow* parent, EngineSettings& engine, Settings& settings,
                         PanelHost& host)
    : wxPanel(parent), m_engine(&engine), m_settings(settings), m_host(host) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Note Filter");
  wxWindow* group = box->GetStaticBox();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  box->Add(row, 0, wxALIGN_CENTER_HORIZONTAL, 0);

  // A stored number goes to the engine as the slider can show it.
  long stored;
  // Must come before the slider is made, because the slider takes its starting position from the
  // engine. With nothing stored, `stored` stays unset and unused, and the engine's own value is
  // shown.
  if (m_settings.Read(kMinLengthKey, &stored))
    m_engine->SetMinLength(SliderValue(stored, kMaxMinLength));

  auto* lengthLabel = new wxStaticText(group, wxID_ANY, "Min &Length:");
  row->Add(lengthLabel, 0, 0, 0);
  m_minLengthSlider =
      new wxSlider(group, WindowIds::ID_MIN_LENGTH, m_engine->GetMinLength(), 0, kMaxMinLength,
                   wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL, wxDefaultValidator, "slider");
  row->Add(m_minLengthSlider, 1, wxEXPAND, 0);
  // The first text is read back from the slider, so the two agree from the start.
  m_minLengthText =
      new wxTextCtrl(group, WindowIds::ID_MIN_LENGTH_TEXT,
                     wxString::Format("%d ms", m_minLengthSlider->GetValue()), wxDefaultPosition,
                     wxDefaultSize, wxTE_READONLY | wxTE_CENTRE, wxDefaultValidator, "text");
  // Sized for a sample text, not the current one, so that a short value such as "5 ms" does not
  // fix a width too narrow for "150 ms".
  m_minLengthText->SetInitialSize(SizeForText(m_minLengthText, "200 ms", wxSize(50, 23)));
  m_minLengthText->SetCanFocus(false);  // shows the slider's value: no Tab stop of its own
  row->Add(m_minLengthText, 0, 0, 0);
  row->Add(12, 12, 0, 0, 0);

  if (m_settings.Read(kMinVelocityKey, &stored))
    m_engine->SetMinVelocity(SliderValue(stored, kMaxMinVelocity));

  auto* velocityLabel = new wxStaticText(group, wxID_ANY, "Min &Velocity:");
  row->Add(velocityLabel, 0, 0, 0);
  m_minVelocitySlider = new wxSlider(group, WindowIds::ID_MIN_VELOCITY, m_engine->GetMinVelocity(),
                                     0, kMaxMinVelocity, wxDefaultPosition, wxDefaultSize,
                                     wxSL_HORIZONTAL, wxDefaultValidator, "slider");
  row->Add(m_minVelocitySlider, 1, 0, 0);
  m_minVelocityText =
      new wxTextCtrl(group, WindowIds::ID_MIN_VELOCITY_TEXT,
                     wxString::Format("%d", m_minVelocitySlider->GetValue()), wxDefaultPosition,
                     wxDefaultSize, wxTE_READONLY | wxTE_CENTRE, wxDefaultValidator, "text");
  m_minVelocityText->SetInitialSize(SizeForText(m_minVelocityText, "127", wxSize(50, 23)));
  m_minVelocityText->SetCanFocus(false);
  row->Add(m_minVelocityText, 0, 0, 0);

  box->Add(new wxStaticText(group, wxID_ANY,
                            "The length filter requires introducing an input delay\n"
                            "that is equal to the minimum note length.",
                            wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE | wxST_NO_AUTORESIZE),
           0, wxEXPAND | wxALL, wxSizerFlags::GetDefaultBorder());
  SetSizer(box);
}

// Runs for every scroll event, so one drag can write the setting many times. At position 40 the
// engine gets 40, the text reads "40 ms" and 40 is stored.
void FilterPanel::OnMinLengthScroll(wxScrollEvent&) {
  // The engine pointer is null once the engine has been let go, and a late scroll then changes
  // nothing, not even the stored setting.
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
  // Success is reported too, since that is what replaces an earlier failure message in the status
  // line.
  m_host.SettingSaved(m_settings.Write(kMinVelocityKey, static_cast<long>(value)));
}

// clang-format off
wxBEGIN_EVENT_TABLE(FilterPanel, wxPanel)
  EVT_COMMAND_SCROLL(WindowIds::ID_MIN_LENGTH, FilterPanel::OnMinLengthScroll)
  EVT_COMMAND_SCROLL(WindowIds::ID_MIN_VELOCITY, FilterPanel::OnMinVelocityScroll)
wxEND_EVENT_TABLE()
    // clang-format on
