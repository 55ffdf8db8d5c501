/*
 * Builds the controls for the tuning, the first channel and each string's minimum velocity, and
 * keeps them in step with the guitar's model. The event handlers pass edits to the model; the
 * panel also registers as the model's observer, and its notification methods write to a control
 * only when it shows something else, so text being typed is not replaced under the player. Entries
 * are written with ChangeValue, which sends no text event, so an update from the model does not
 * come back as an edit. The preset is not kept anywhere here: ShowPreset derives it from the six
 * tuning entries.
 */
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
#include "GridColumns.h"
#include "LabelTips.h"
#include "NoteName.h"
#include "PanelHost.h"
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

TuningPanel::TuningPanel(wxWindow* parent, GuitarModel& guitar, PanelHost& host)
    : wxPanel(parent), m_guitar(guitar), m_host(host) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Guitar Tuning");
  m_box = box;
  wxWindow* group = box->GetStaticBox();
  m_group = group;
  const int border = wxSizerFlags::GetDefaultBorder();
  // The handlers are bound to the panel before the entries exist, and the controls' events travel
  // up to it. A text event sent while an entry is being created can therefore arrive before its
  // pointer is stored, which is why the text handlers test the pointer.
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
  // Comes after all the presets, so its index is kTuningPresetCount. ShowPreset and OnPreset rely
  // on that position.
  m_preset->Append("Custom");
  m_preset->SetToolTip("Fills the six entries with a common tuning; shows which one they hold.");
  top->Add(m_preset, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, border);
  top->AddSpacer(2 * border);

  auto* channelLabel = new wxStaticText(group, wxID_ANY, "First &channel:");
  channelLabel->SetToolTip(kFirstChannelHelp);
  top->Add(channelLabel, 0, wxALIGN_CENTER_VERTICAL, 0);
  m_firstChannel = new wxSpinCtrl(
      group, WindowIds::ID_FIRST_CHANNEL, wxString::Format("%d", m_guitar.FirstChannel()),
      wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, kMinFirstChannel, kMaxFirstChannel,
      m_guitar.FirstChannel(), "firstChannel");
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
  // them, in the same columns, the rows the window adds.
  m_grid = new wxFlexGridSizer(3, kStringCount + 1, border / 2, border);
  box->Add(m_grid, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, border);
  const struct {
    const char* text;
    const char* help;
  } rows[] = {{"String", nullptr}, {"&Tuning", kNoteNameHelp}, {"Min velocity", kVelocityHelp}};
  wxStaticText* rowLabels[3];
  for (int r = 0; r < 3; ++r) {
    rowLabels[r] = new wxStaticText(group, wxID_ANY, rows[r].text);
    if (rows[r].help) rowLabels[r]->SetToolTip(rows[r].help);
  }

  // The first row holds the columns, to line up with the rows below.
  AddColumnHead(m_grid, rowLabels[0], wxALIGN_CENTER_VERTICAL);
  for (int i = kStringCount - 1; i >= 0; --i)
    AddColumnHead(m_grid, new wxStaticText(group, wxID_ANY, wxString::Format("%d", i + 1)),
                  wxALIGN_CENTER_HORIZONTAL);

  m_grid->Add(rowLabels[1], 0, wxALIGN_CENTER_VERTICAL, 0);
  for (int i = kStringCount - 1; i >= 0; --i) {
    auto* entry = new wxTextCtrl(group, WindowIds::ID_TUNING_FIRST + i,
                                 wxString::FromUTF8(m_guitar.TuningText(i)), wxDefaultPosition,
                                 wxDefaultSize, wxTE_CENTRE, wxDefaultValidator, "text");
    entry->SetInitialSize(SizeForText(entry, kWidestNoteName, wxSize(40, 23)));
    entry->SetToolTip(wxString::Format("String %d. ", i + 1) + kNoteNameHelp);
    m_entries[i] = entry;
    m_grid->Add(entry, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    // The tuning the model holds at the start may already be an unknown note, so its status is
    // shown at once and not only after an edit.
    ShowTuningStatus(i);
  }

  m_grid->Add(rowLabels[2], 0, wxALIGN_CENTER_VERTICAL, 0);
  for (int i = kStringCount - 1; i >= 0; --i) {
    const int own = m_guitar.StringVelocity(i);
    // A string without a minimum of its own holds kFollowMinVelocity, which is shown as an empty
    // entry. OnStringVelocity turns an empty entry back into that value.
    const wxString text = own == kFollowMinVelocity ? wxString() : wxString::Format("%d", own);
    auto* entry =
        new wxTextCtrl(group, WindowIds::ID_STRING_VELOCITY_FIRST + i, text, wxDefaultPosition,
                       wxDefaultSize, wxTE_CENTRE, wxTextValidator(wxFILTER_DIGITS), "velocity");
    // Three digits are enough for 127 but still allow 128 to 999, which OnStringVelocity brings
    // back into range.
    entry->SetMaxLength(3);
    entry->SetInitialSize(SizeForText(entry, "127", wxSize(40, 23)));
    entry->SetToolTip(wxString::Format("String %d. ", i + 1) + kVelocityHelp);
    m_velocities[i] = entry;
    m_grid->Add(entry, 0, wxALIGN_CENTER_HORIZONTAL, 0);
  }

  SetSizer(box);
  AddLabelTips(this);
  // Reads all six tuning entries, so it can run only after they have been created.
  ShowPreset();
  // Registered last, because the notification methods use the entries and buttons without testing
  // whether they exist.
  m_guitar.AddObserver(*this);
}

wxArrayInt TuningPanel::ColumnWidths() const { return ::ColumnWidths(m_grid); }

void TuningPanel::WidenColumns(const wxArrayInt& widths) {
  ::WidenColumns(m_grid, widths);
  // The best size that wxWidgets has cached no longer fits the wider columns.
  InvalidateBestSize();
}

void TuningPanel::AddBelow(wxWindow* row) {
  const int border = wxSizerFlags::GetDefaultBorder();
  // The first row a row's gap below the entries.
  if (!m_rowsBelow) m_box->AddSpacer(border / 2);
  // Remembered so that the extra gap is added once, however many rows follow.
  m_rowsBelow = true;
  m_box->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, border);
  InvalidateBestSize();
}

void TuningPanel::FirstChannelChanged() {
  // A change made with the spin control itself finds the same value here and leaves the control
  // alone; a channel set elsewhere is written into it.
  if (m_firstChannel->GetValue() != m_guitar.FirstChannel())
    m_firstChannel->SetValue(m_guitar.FirstChannel());
}

void TuningPanel::TuningTyped(int string) {
  // The model's text is the one shown, even when it names no known note; ShowTuningStatus then
  // adds the error. ShowPreset comes last because it reads the entries, not the model.
  const wxString text = wxString::FromUTF8(m_guitar.TuningText(string));
  // Left as it is while the player types it.
  if (m_entries[string]->GetValue() != text) m_entries[string]->ChangeValue(text);
  ShowTuningStatus(string);
  ShowPreset();
}

// Compares numbers, not texts, so an entry typed as "007" stays as it is when the model holds 7.
// An empty entry counts as kFollowMinVelocity.
void TuningPanel::StringVelocityChanged(int string) {
  wxTextCtrl* entry = m_velocities[string];
  const int own = m_guitar.StringVelocity(string);
  const wxString text = entry->GetValue();
  long shown = kFollowMinVelocity;
  // Text that is no number gets a value other than kFollowMinVelocity, so it does not pass for an
  // empty entry and is cleared when the string has no minimum of its own.
  if (!text.empty() && !text.ToLong(&shown)) shown = kFollowMinVelocity - 1;
  if (shown != own)
    entry->ChangeValue(own == kFollowMinVelocity ? wxString() : wxString::Format("%d", own));
}

// While learning runs, nothing here can be edited. Afterwards the focus goes to the learn button,
// and only once it is enabled again, since a disabled control cannot take the focus.
void TuningPanel::LearningChanged(bool learning) {
  const bool editable = !learning;
  m_preset->Enable(editable);
  m_firstChannel->Enable(editable);
  for (int s = 0; s < kStringCount; ++s) {
    m_entries[s]->Enable(editable);
    m_velocities[s]->Enable(editable);
  }
  m_learnButton->Enable(editable);
  if (editable) m_learnButton->SetFocus();
}

// Each string has a status slot of its own, so errors on two strings do not overwrite each other.
// For a known note the text is empty, which replaces an earlier error.
void TuningPanel::ShowTuningStatus(int string) {
  wxString status;
  if (!m_guitar.TuningKnown(string))
    status = wxString::Format("Error: Unknown note %s.",
                              wxString::FromUTF8(m_guitar.TuningText(string)));
  m_host.SetStatus(WindowIds::SLOT_TUNING_FIRST + string, status);
}

void TuningPanel::OnTuning(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id < WindowIds::ID_TUNING_FIRST || id > WindowIds::ID_TUNING_LAST) return;
  const int string = id - WindowIds::ID_TUNING_FIRST;
  wxTextCtrl* entry = m_entries[string];
  if (!entry) return;  // still being built
  // The text goes to the model at every keystroke, half-typed names included: on the way to "a1"
  // it also gets "a". Judging it is left to the model, which ShowTuningStatus asks through
  // TuningKnown.
  m_guitar.TypeTuning(string, entry->GetValue().utf8_string());
}

void TuningPanel::ShowPreset() {
  int tuning[kStringCount];
  for (int s = 0; s < kStringCount; ++s) {
    // One entry that does not parse is enough to show "Custom", since no preset can be compared
    // with an incomplete tuning.
    const auto note = ParseNoteName(m_entries[s]->GetValue().utf8_string());
    if (!note) {
      m_preset->SetSelection(kTuningPresetCount);
      return;
    }
    tuning[s] = *note;
  }
  const int preset = MatchingPreset(tuning);
  // A negative result means that no preset matches, and "Custom" is selected. SetSelection sends
  // no choice event, so OnPreset does not run and rewrite the entries.
  m_preset->SetSelection(preset < 0 ? kTuningPresetCount : preset);
}

void TuningPanel::OnPreset(wxCommandEvent&) {
  const int preset = m_preset->GetSelection();
  // Covers both no selection, which is -1, and "Custom", whose index is kTuningPresetCount. Only
  // the indexes in between may be used on kTuningPresets.
  if (preset < 0 || preset >= kTuningPresetCount) {
    ShowPreset();  // "Custom" is what the entries say, not a choice
    return;
  }
  // The six are stored as one.
  const Settings::Batch together = m_guitar.Together();
  // The preset's index was copied beforehand because ShowPreset can move the selection while only
  // some of the six strings are changed. The batch object has to live until the loop is done, as
  // it is what holds the six together.
  for (int s = 0; s < kStringCount; ++s) m_guitar.TypeTuning(s, kTuningPresets[preset].notes[s]);
}

void TuningPanel::OnFirstChannel(wxSpinEvent&) {
  m_guitar.SetFirstChannel(m_firstChannel->GetValue());
}

void TuningPanel::OnStringVelocity(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id < WindowIds::ID_STRING_VELOCITY_FIRST || id > WindowIds::ID_STRING_VELOCITY_LAST) return;
  const int string = id - WindowIds::ID_STRING_VELOCITY_FIRST;
  wxTextCtrl* entry = m_velocities[string];
  if (!entry) return;  // still being built
  const wxString text = entry->GetValue();
  long value = kFollowMinVelocity;
  // An empty entry skips the parsing and passes on kFollowMinVelocity, so clearing the text gives
  // up the string's own minimum.
  if (!text.empty()) {
    if (!text.ToLong(&value)) return;  // not a number: nothing changes
    if (value < 0 || value > 127) {
      // Typing 200 stores 127 and shows 127 in the entry. ChangeValue sends no event, so this
      // handler is not entered again, and the corrected value goes to the model below in the same
      // call.
      value = std::clamp(value, 0L, 127L);
      entry->ChangeValue(wxString::Format("%ld", value));
    }
  }
  // The value is either kFollowMinVelocity or within 0 to 127 by now, so narrowing it to int loses
  // nothing.
  m_guitar.SetStringVelocity(string, static_cast<int>(value));
}
