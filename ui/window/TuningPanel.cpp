#include "TuningPanel.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>

#include "ContentSize.h"
#include "EngineSettings.h"
#include "GridColumns.h"
#include "LabelTips.h"
#include "LearnPanel.h"
#include "NoteName.h"
#include "PanelHost.h"
#include "Settings.h"
#include "StringMonitorPanel.h"
#include "StringsText.h"
#include "WindowIds.h"
#include "WorkerPass.h"

namespace {

// The widest name an entry must show whole.
const char kWidestNoteName[] = "c#-1";

const char kNoteNameHelp[] =
    "The note this open string is tuned to: a letter a to g, then # (sharp) or b (flat) if "
    "needed, then the octave number.\n"
    "Octaves count from c0, MIDI note 24, so standard tuning from string 6 to string 1 is "
    "e1 a1 d2 g2 b2 e3: the low E string is e1 here, not E2, which would be an octave too high.";
const char kVelocityHelp[] =
    "This string's own minimum velocity (0 to 127): its notes must be louder to be played.\n"
    "Empty: the Min Velocity of the note filter.";
const char kLearnHelp[] =
    "Sets the channels, the tuning and each string's minimum velocity from a few plucks: "
    "each open string once, then each string as softly as it should still be heard.";
const char kFirstChannelHelp[] =
    "The MIDI channel of string 1, the highest; string 6 is five channels above it.\n"
    "Many guitars send on channels 11 to 16: set 11 for them.";

}  // namespace

TuningPanel::TuningPanel(wxWindow* parent, EngineSettings& engine, Settings& settings,
                         PanelHost& host, LearnSource& learning)
    : wxPanel(parent), m_engine(&engine), m_settings(settings), m_host(host) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Guitar Tuning");
  wxWindow* group = box->GetStaticBox();
  const int border = wxSizerFlags::GetDefaultBorder();
  Bind(wxEVT_TEXT, &TuningPanel::OnTuning, this, WindowIds::ID_TUNING_FIRST,
       WindowIds::ID_TUNING_LAST);
  Bind(wxEVT_TEXT, &TuningPanel::OnStringVelocity, this, WindowIds::ID_STRING_VELOCITY_FIRST,
       WindowIds::ID_STRING_VELOCITY_LAST);
  Bind(wxEVT_CHOICE, &TuningPanel::OnPreset, this, WindowIds::ID_TUNING_PRESET);
  Bind(wxEVT_SPINCTRL, &TuningPanel::OnFirstChannel, this, WindowIds::ID_FIRST_CHANNEL);

  // The common tunings and the channel of string 1.
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  box->Add(top, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, border);
  top->Add(new wxStaticText(group, wxID_ANY, "&Preset:"), 0, wxALIGN_CENTER_VERTICAL, 0);
  m_preset = new wxChoice(group, WindowIds::ID_TUNING_PRESET, wxDefaultPosition, wxDefaultSize, 0,
                          nullptr, 0, wxDefaultValidator, "preset");
  for (const TuningPreset& preset : kTuningPresets) m_preset->Append(preset.name);
  m_preset->Append("Custom");
  m_preset->SetToolTip("Fills the six entries with a common tuning; shows which one they hold.");
  top->Add(m_preset, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, border);
  top->AddSpacer(2 * border);

  long stored;
  if (m_settings.Read("FirstChannel", &stored))
    m_engine->SetFirstChannel(ClampFirstChannel(stored));
  auto* channelLabel = new wxStaticText(group, wxID_ANY, "First &channel:");
  channelLabel->SetToolTip(kFirstChannelHelp);
  top->Add(channelLabel, 0, wxALIGN_CENTER_VERTICAL, 0);
  m_firstChannel = new wxSpinCtrl(
      group, WindowIds::ID_FIRST_CHANNEL, wxString::Format("%d", m_engine->GetFirstChannel()),
      wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, kMinFirstChannel, kMaxFirstChannel,
      m_engine->GetFirstChannel(), "firstChannel");
  m_firstChannel->SetToolTip(kFirstChannelHelp);
  top->Add(m_firstChannel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, border);
  top->AddSpacer(2 * border);
  m_learnButton =
      new wxButton(group, WindowIds::ID_LEARN, wxString::FromUTF8("L&earn the Guitar\u2026"),
                   wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "learn");
  m_learnButton->SetToolTip(kLearnHelp);
  top->Add(m_learnButton, 0, wxALIGN_CENTER_VERTICAL, 0);

  // One column per string, lowest on the left as the musician looks at the
  // guitar: its number, its tuning, its own minimum velocity, and below
  // them, in the same columns, the string monitor's row.
  auto* grid = new wxFlexGridSizer(3, kStringCount + 1, border / 2, border);
  box->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, border);
  const struct {
    const char* text;
    const char* help;
  } rows[] = {{"String", nullptr}, {"&Tuning", kNoteNameHelp}, {"Min velocity", kVelocityHelp}};
  wxStaticText* rowLabels[3];
  for (int r = 0; r < 3; ++r) {
    rowLabels[r] = new wxStaticText(group, wxID_ANY, rows[r].text);
    if (rows[r].help) rowLabels[r]->SetToolTip(rows[r].help);
  }

  // The first row holds the columns, to line up with the monitor's.
  AddColumnHead(grid, rowLabels[0], wxALIGN_CENTER_VERTICAL);
  for (int i = kStringCount - 1; i >= 0; --i)
    AddColumnHead(grid, new wxStaticText(group, wxID_ANY, wxString::Format("%d", i + 1)),
                  wxALIGN_CENTER_HORIZONTAL);

  grid->Add(rowLabels[1], 0, wxALIGN_CENTER_VERTICAL, 0);
  for (int i = kStringCount - 1; i >= 0; --i) {
    wxString text = kStandardTuningNames[i];
    std::string storedText;
    if (m_settings.Read(wxString::Format("Tuning%d", i).utf8_string(), &storedText))
      text = wxString::FromUTF8(storedText);
    auto* entry = new wxTextCtrl(group, WindowIds::ID_TUNING_FIRST + i, text, wxDefaultPosition,
                                 wxDefaultSize, wxTE_CENTRE, wxDefaultValidator, "text");
    entry->SetInitialSize(SizeForText(entry, kWidestNoteName, wxSize(40, 23)));
    entry->SetToolTip(wxString::Format("String %d. ", i + 1) + kNoteNameHelp);
    m_entries[i] = entry;
    grid->Add(entry, 0, wxALIGN_CENTER_HORIZONTAL, 0);

    wxCommandEvent apply(wxEVT_TEXT, WindowIds::ID_TUNING_FIRST + i);
    apply.SetEventObject(entry);
    OnTuning(apply);
  }

  grid->Add(rowLabels[2], 0, wxALIGN_CENTER_VERTICAL, 0);
  for (int i = kStringCount - 1; i >= 0; --i) {
    wxString text;
    if (m_settings.Read(wxString::Format("MinVelocity%d", i).utf8_string(), &stored) &&
        stored != kFollowMinVelocity) {
      // A stored value beyond the slider's range is taken as its end.
      const int own = static_cast<int>(std::clamp(stored, 0L, 127L));
      m_engine->SetStringMinVelocity(i, own);
      text = wxString::Format("%d", own);
    }
    auto* entry =
        new wxTextCtrl(group, WindowIds::ID_STRING_VELOCITY_FIRST + i, text, wxDefaultPosition,
                       wxDefaultSize, wxTE_CENTRE, wxTextValidator(wxFILTER_DIGITS), "velocity");
    entry->SetMaxLength(3);
    entry->SetInitialSize(SizeForText(entry, "127", wxSize(40, 23)));
    entry->SetToolTip(wxString::Format("String %d. ", i + 1) + kVelocityHelp);
    m_velocities[i] = entry;
    grid->Add(entry, 0, wxALIGN_CENTER_HORIZONTAL, 0);
  }

  // The monitor's row, a row's gap below the entries.
  m_monitor = new StringMonitorPanel(group, *m_engine, m_host,
                                     [this](int string) { return m_entries[string]->GetValue(); });
  // Learning, in the same columns below the monitor, while it runs.
  m_learn = new LearnPanel(group, learning, *this, m_host);
  const wxArrayInt columns = WiderColumns(
      WiderColumns(ColumnWidths(grid), m_monitor->ColumnWidths()), m_learn->ColumnWidths());
  WidenColumns(grid, columns);
  m_monitor->WidenColumns(columns);
  m_learn->WidenColumns(columns);
  box->AddSpacer(border / 2);
  box->Add(m_monitor, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, border);
  box->Add(m_learn, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, border);
  m_learn->Hide();

  SetSizer(box);
  AddLabelTips(this);
  m_built = true;
  ShowPreset();
}

void TuningPanel::ForgetEngine() {
  m_learn->ForgetEngine();
  m_engine = nullptr;
}

TuningPanel::Saved TuningPanel::Save() const {
  Saved saved;
  saved.firstChannel = m_firstChannel->GetValue();
  for (int s = 0; s < kStringCount; ++s) {
    saved.entries[s] = m_entries[s]->GetValue();
    saved.tuning[s] = m_engine ? m_engine->GetTuning(s) : 0;
    saved.hadStored[s] =
        m_settings.Read(wxString::Format("Tuning%d", s).utf8_string(), &saved.stored[s]);
  }
  return saved;
}

void TuningPanel::Restore(const Saved& saved) {
  if (!m_engine) return;
  const Settings::Batch together = Together();
  ChooseFirstChannel(saved.firstChannel);
  for (int s = 0; s < kStringCount; ++s) {
    TypeTuning(s, saved.entries[s]);
    // An entry that does not name a note left the engine and the store
    // with what they had.
    m_engine->SetTuning(s, saved.tuning[s]);
    if (saved.hadStored[s])
      m_host.SettingSaved(
          m_settings.Write(wxString::Format("Tuning%d", s).utf8_string(), saved.stored[s]));
  }
}

Settings::Batch TuningPanel::Together() {
  return Settings::Batch(m_settings, [this](bool saved) { m_host.SettingSaved(saved); });
}

void TuningPanel::ChooseFirstChannel(int channel) {
  if (!m_engine) return;
  m_firstChannel->SetValue(ClampFirstChannel(channel));
  wxSpinEvent chosen(wxEVT_SPINCTRL, WindowIds::ID_FIRST_CHANNEL);
  OnFirstChannel(chosen);
}

void TuningPanel::TypeTuning(int string, const wxString& name) {
  if (string < 0 || string >= kStringCount) return;
  // Told as typing tells it, whether the text is new or not.
  m_entries[string]->ChangeValue(name);
  wxCommandEvent typed(wxEVT_TEXT, WindowIds::ID_TUNING_FIRST + string);
  typed.SetEventObject(m_entries[string]);
  OnTuning(typed);
}

void TuningPanel::TypeStringVelocity(int string, int velocity) {
  if (string < 0 || string >= kStringCount) return;
  m_velocities[string]->ChangeValue(wxString::Format("%d", velocity));
  wxCommandEvent typed(wxEVT_TEXT, WindowIds::ID_STRING_VELOCITY_FIRST + string);
  typed.SetEventObject(m_velocities[string]);
  OnStringVelocity(typed);
}

void TuningPanel::SetEditable(bool editable) {
  m_preset->Enable(editable);
  m_firstChannel->Enable(editable);
  for (int s = 0; s < kStringCount; ++s) {
    m_entries[s]->Enable(editable);
    m_velocities[s]->Enable(editable);
  }
  m_learnButton->Enable(editable);
}

void TuningPanel::OnTuning(wxCommandEvent& event) {
  const int id = event.GetId();
  if (!m_engine || id < WindowIds::ID_TUNING_FIRST || id > WindowIds::ID_TUNING_LAST) return;
  auto* entry = wxDynamicCast(event.GetEventObject(), wxTextCtrl);
  if (!entry) return;

  const wxString text = entry->GetValue();
  const int string = id - WindowIds::ID_TUNING_FIRST;
  wxString status;
  if (!text.empty()) {
    if (const auto note = ParseNoteName(text.ToStdString(wxConvUTF8))) {
      m_engine->SetTuning(string, *note);
      m_host.SettingSaved(
          m_settings.Write(wxString::Format("Tuning%d", string).utf8_string(), text.utf8_string()));
      if (m_monitor) m_monitor->TuningChanged(string);
    } else {
      status = wxString::Format("Error: Unknown note %s.", text);
    }
  }
  m_host.SetStatus(WindowIds::SLOT_TUNING_FIRST + string, status);
  if (m_built) ShowPreset();
}

void TuningPanel::ShowPreset() {
  int tuning[kStringCount];
  for (int s = 0; s < kStringCount; ++s) {
    const auto note = ParseNoteName(m_entries[s]->GetValue().ToStdString(wxConvUTF8));
    if (!note) {
      m_preset->SetSelection(kTuningPresetCount);
      return;
    }
    tuning[s] = *note;
  }
  const int preset = MatchingPreset(tuning);
  m_preset->SetSelection(preset < 0 ? kTuningPresetCount : preset);
}

void TuningPanel::OnPreset(wxCommandEvent&) {
  const int preset = m_preset->GetSelection();
  if (!m_engine || preset < 0 || preset >= kTuningPresetCount) {
    ShowPreset();  // "Custom" is what the entries say, not a choice
    return;
  }
  // Each entry applies its new name as if typed; the six are stored as one.
  const Settings::Batch together = Together();
  for (int s = 0; s < kStringCount; ++s) m_entries[s]->SetValue(kTuningPresets[preset].notes[s]);
}

void TuningPanel::OnFirstChannel(wxSpinEvent&) {
  if (!m_engine) return;
  const int channel = ClampFirstChannel(m_firstChannel->GetValue());
  m_engine->SetFirstChannel(channel);
  m_host.SettingSaved(m_settings.Write("FirstChannel", static_cast<long>(channel)));
  m_monitor->FirstChannelChanged();
}

void TuningPanel::OnStringVelocity(wxCommandEvent& event) {
  const int id = event.GetId();
  if (!m_engine || id < WindowIds::ID_STRING_VELOCITY_FIRST ||
      id > WindowIds::ID_STRING_VELOCITY_LAST)
    return;
  const int string = id - WindowIds::ID_STRING_VELOCITY_FIRST;
  wxTextCtrl* entry = m_velocities[string];
  if (!entry) return;  // still being built
  const wxString text = entry->GetValue();
  long value = kFollowMinVelocity;
  if (!text.empty()) {
    if (!text.ToLong(&value)) return;  // not a number: nothing changes
    if (value < 0 || value > 127) {
      value = std::clamp(value, 0L, 127L);
      entry->ChangeValue(wxString::Format("%ld", value));
    }
  }
  m_engine->SetStringMinVelocity(string, static_cast<int>(value));
  m_host.SettingSaved(
      m_settings.Write(wxString::Format("MinVelocity%d", string).utf8_string(), value));
}
