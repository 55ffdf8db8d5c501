/*
 * Polls the engine's note monitor and shows, per string, the last note, its fate and a light that
 * goes out after a short time. Look compares each string's serial and fate with what was last
 * shown and touches only the strings that differ, then starts the one-shot timer that all lights
 * share. OnLights puts out the lights whose time is up and sets the timer again for the next one.
 * The model's notifications clear messages that a new tuning or first channel has made outdated,
 * and ShowStatus picks the one message for the status line. ForgetEngine has to be called before
 * the engine ends.
 */
#include "StringMonitorPanel.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "Clock.h"
#include "ContentSize.h"
#include "EngineSettings.h"
#include "FrameTick.h"
#include "GridColumns.h"
#include "LabelTips.h"
#include "NoteMonitor.h"
#include "NoteName.h"
#include "PaintedText.h"
#include "PanelHost.h"
#include "StringsText.h"
#include "WindowIds.h"

namespace {

// The widest words under a light, with the note's name above them.
const char kWidestFate[] = "too soft 127";

const char kMonitorHelp[] = "The last note on this string and what became of it.";
const char kLightHelp[] =
    "Lights up as a note comes on this string: green when it is played, orange when it is not.";

const wxColour kSentLight(0x2E, 0xA0, 0x43);
const wxColour kDroppedLight(0xE0, 0x70, 0x20);

// A held note counts as played too, so its light is green.
bool Played(NoteFate fate) { return fate == NoteFate::Sent || fate == NoteFate::Held; }

}  // namespace

StringMonitorPanel::StringMonitorPanel(wxWindow* parent, EngineSettings& engine,
                                       GuitarModel& guitar, PanelHost& host)
    : wxPanel(parent),
      m_engine(&engine),
      m_host(host),
      m_guitar(guitar),
      m_lightTimer(this, WindowIds::ID_LIGHT_TIMER) {
  const int border = wxSizerFlags::GetDefaultBorder();
  Bind(wxEVT_TIMER, &StringMonitorPanel::OnLights, this, WindowIds::ID_LIGHT_TIMER);

  // As the columns of the grid above: the row's label, then one column per
  // string, lowest on the left.
  m_row = new wxFlexGridSizer(1, kStringCount + 1, 0, border);
  auto* label = new wxStaticText(this, wxID_ANY, "Last note");
  label->SetToolTip(kMonitorHelp);
  AddColumnHead(m_row, label, wxALIGN_CENTER_VERTICAL);
  // The columns run from the last index down to 0, but the arrays and window ids stay indexed by
  // string, so nothing else depends on the order on screen.
  for (int i = kStringCount - 1; i >= 0; --i) {
    auto* cell = new wxBoxSizer(wxHORIZONTAL);
    // Drawn in room of their own: a new note changes no size.
    const wxString light = wxString::FromUTF8("\u25CF");
    m_lights[i] = new PaintedText(this, WindowIds::ID_LIGHT_FIRST + i, light, 1, "light");
    m_lights[i]->SetLabel(light);
    m_lights[i]->SetToolTip(kLightHelp);
    SetLight(i, false);
    cell->Add(m_lights[i], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, border / 2);
    m_lastNotes[i] =
        new PaintedText(this, WindowIds::ID_MONITOR_FIRST + i, kWidestFate, 2, "lastNote");
    m_lastNotes[i]->SetToolTip(kMonitorHelp);
    m_lastNotes[i]->SetTip(kMonitorHelp);
    cell->Add(m_lastNotes[i], 0, wxALIGN_CENTER_VERTICAL, 0);
    AddColumnHead(m_row, cell, wxALIGN_CENTER_HORIZONTAL);
  }
  SetSizer(m_row);
  AddLabelTips(this);
  guitar.AddObserver(*this);
}

wxArrayInt StringMonitorPanel::ColumnWidths() const { return ::ColumnWidths(m_row); }

void StringMonitorPanel::WidenColumns(const wxArrayInt& widths) {
  ::WidenColumns(m_row, widths);
  // Wider columns change the panel's best size, which wxWidgets caches.
  InvalidateBestSize();
}

void StringMonitorPanel::ForgetEngine() {
  // Look and FirstChannelChanged test this pointer and return early once it is null.
  m_engine = nullptr;
  m_lightTimer.Stop();
}

void StringMonitorPanel::TuningChanged(int string) {
  // The message came from the last note judged by the old tuning. Look works it out again only
  // when the string's serial or fate changes, so until then it stays empty.
  m_octaveMessages[string].clear();
  ShowStatus();
}

void StringMonitorPanel::FirstChannelChanged() {
  if (!m_engine) return;
  NoteMonitor& monitor = m_engine->Monitor();
  monitor.ForgetChannels();
  // The current entry counts as already shown; otherwise the next Look could report a note that
  // was heard before the change.
  m_offStringSerial = monitor.OffString().serial;
  m_offStringMessage.clear();
  ShowStatus();
}

// The colour comes from m_shownFate, so Look has to store the new fate before it calls this.
void StringMonitorPanel::SetLight(int string, bool lit) {
  const NoteFate fate = static_cast<NoteFate>(m_shownFate[string]);
  m_lit[string] = lit;
  m_lights[string]->SetColour(!lit           ? wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)
                              : Played(fate) ? kSentLight
                                             : kDroppedLight);
}

bool StringMonitorPanel::Look() {
  if (!m_engine) return false;
  NoteMonitor& monitor = m_engine->Monitor();
  // Anything written from here on is news again.
  monitor.Rearm();
  const Clock::time_point now = Clock::now();
  bool sent = false;
  bool changed = false;
  for (int s = 0; s < kStringCount; ++s) {
    const MonitorEntry entry = monitor.String(s);
    // A new serial means a new note. The same serial with another fate is the same note whose
    // outcome changed: its text is updated, but the light's time is not restarted, and a light
    // already out stays out.
    const bool fresh = entry.serial != m_shownSerial[s];
    if (!fresh && static_cast<int>(entry.fate) == m_shownFate[s]) continue;
    changed = true;
    m_shownSerial[s] = entry.serial;
    m_shownFate[s] = static_cast<int>(entry.fate);
    sent = sent || entry.fate == NoteFate::Sent;
    m_lastNotes[s]->SetLabel(wxString::FromUTF8(NoteNameOf(entry.note) + "\n" + FateWords(entry)));
    m_lastNotes[s]->SetTip(wxString::FromUTF8(FateSentence(entry)));
    m_octaveMessages[s] = OctaveMessage(s, entry, m_guitar.Tuning(s), m_guitar.TuningText(s));
    if (fresh) m_litAt[s] = now;
    SetLight(s, fresh || m_lit[s]);
  }

  const OffStringEntry off = monitor.OffString();
  if (off.serial != m_offStringSerial) {
    changed = true;
    m_offStringSerial = off.serial;
    m_offStringMessage = OffStringMessage(off, monitor.ChannelsSeen(), m_guitar.FirstChannel());
  } else if (sent) {
    // Reached only when this look brought no new off-string entry; a new one is shown even if a
    // string also played.
    m_offStringMessage.clear();  // the strings play: the word about other channels is old
  }
  ShowStatus();
  // A timer already running is left alone, as it serves an earlier light; when it fires, OnLights
  // sets it again for the lights still on.
  if (std::any_of(std::begin(m_lit), std::end(m_lit), [](bool lit) { return lit; }) &&
      !m_lightTimer.IsRunning())
    m_lightTimer.StartOnce(MsToTickAfter(EngineClock(), EngineClock() + kLightMs / 1000.0));
  return changed;
}

void StringMonitorPanel::OnLights(wxTimerEvent&) {
  const Clock::time_point now = Clock::now();
  Clock::duration next = Clock::duration::max();
  for (int s = 0; s < kStringCount; ++s) {
    if (!m_lit[s]) continue;
    // With lights lit at 0 and 100 ms and kLightMs at 150, a call at 160 ms puts the first out and
    // leaves 90 ms for the second. The timer waits for the shortest time left.
    const Clock::duration left = m_litAt[s] + std::chrono::milliseconds(kLightMs) - now;
    if (left <= Clock::duration::zero())
      SetLight(s, false);
    else
      next = std::min(next, left);
  }
  // Out on a tick, with whatever else the window draws then.
  if (next != Clock::duration::max()) {
    const double seconds = std::chrono::duration<double>(next).count();
    m_lightTimer.StartOnce(MsToTickAfter(EngineClock(), EngineClock() + seconds));
  }
}

void StringMonitorPanel::ShowStatus() {
  const std::string* message = &m_offStringMessage;
  // The loop ends at index 0 and each message found replaces the one before, so the lowest index
  // wins: with messages at 4 and 1, that of 1 is shown. The off-string message remains only when
  // no string has one, and an empty text is passed on when there is nothing to say.
  for (int s = kStringCount - 1; s >= 0; --s)
    if (!m_octaveMessages[s].empty()) message = &m_octaveMessages[s];
  m_host.SetStatus(WindowIds::SLOT_STRINGS, wxString::FromUTF8(*message));
}
