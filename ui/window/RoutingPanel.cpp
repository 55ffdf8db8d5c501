#include "RoutingPanel.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

#include "Clock.h"
#include "ContentSize.h"
#include "LabelTips.h"
#include "ListFit.h"
#include "MidiPlatform.h"
#include "MidiSystem.h"
#include "MidiSystemChoice.h"
#include "PanelHost.h"
#include "PortList.h"
#include "PortName.h"
#include "Settings.h"
#include "SystemBackends.h"
#include "WindowIds.h"

namespace {

const char kSystemHelp[] =
    "Where the ports come from: the ALSA sequencer or a JACK server; Auto takes ALSA when there "
    "is one";
const char kInputHelp[] =
    "The MIDI port the guitar plays into: one channel per string, channel 1 the highest string";
const char kOutputHelp[] =
    "Where the fret and strike messages go, such as a game's guitar input; \"(none)\" sends "
    "nothing";

// What a list's own width is made for, whatever names it holds: a name as
// long as many. The lists share what the window has beyond; longer names
// show cut.
const char kListWidthText[] = "system:midi_playback_1";

}  // namespace

RoutingPanel::RoutingPanel(wxWindow* parent, MidiSystem& ports, MidiSystemKind startup,
                           Settings& settings, PanelHost& host)
    : wxPanel(parent), m_host(host), m_input(kInputHelp), m_output(kOutputHelp) {
  Bind(
      wxEVT_CHOICE, [this](wxCommandEvent& event) { OnPort(Direction::Input, event); },
      WindowIds::ID_INPUT_PORT);
  Bind(
      wxEVT_CHOICE, [this](wxCommandEvent& event) { OnPort(Direction::Output, event); },
      WindowIds::ID_OUTPUT_PORT);
  Bind(wxEVT_CHOICE, &RoutingPanel::OnMidiSystem, this, WindowIds::ID_MIDI_SYSTEM);
  auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, "MIDI Routing");
  wxWindow* group = box->GetStaticBox();
  // The lists keep clear of the group's frame; the labels stand beside them.
  const int border = wxSizerFlags::GetDefaultBorder();
  const int label = wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT;
  const int list = wxTOP | wxBOTTOM;

  // The MIDI system, for a machine that has both.
  if (SystemsToChoose()) {
    box->Add(new wxStaticText(group, wxID_ANY, "&System:"), 0, label, border);
    wxArrayString systems;
    for (const char* system : kMidiSystemLabels) systems.Add(system);
    m_system = new wxChoice(group, WindowIds::ID_MIDI_SYSTEM, wxDefaultPosition, wxDefaultSize,
                            systems, 0, wxDefaultValidator, "midiSystem");
    m_system->SetSelection(static_cast<int>(startup));
    m_system->SetToolTip(kSystemHelp);
    box->Add(m_system, 0, wxALIGN_CENTER_VERTICAL | list, border);
    box->Add(10, 10, 0, 0, 0);
  }
  box->Add(new wxStaticText(group, wxID_ANY, "&Input:"), 0, label, border);
  m_input.list = AddList(group, WindowIds::ID_INPUT_PORT);
  box->Add(m_input.list, 1, list, border);
  box->Add(10, 10, 0, 0, 0);
  box->Add(new wxStaticText(group, wxID_ANY, "&Output:"), 0, label, border);
  m_output.list = AddList(group, WindowIds::ID_OUTPUT_PORT);
  box->Add(m_output.list, 1, list | wxRIGHT, border);
  for (Side* side : {&m_input, &m_output}) {
    side->list->SetToolTip(side->help);
    // The tooltip says a name the list has become too narrow for.
    side->list->Bind(wxEVT_SIZE, [this, side](wxSizeEvent& event) {
      event.Skip();
      ShowTip(*side);
    });
  }
  SetSizer(box);
  AddLabelTips(this);

  m_wake.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (m_routing) m_routing->Wake();
  });
  PortRouting::View& view = *this;
  m_routing = std::make_unique<PortRouting>(ports, startup, settings, view, SystemPortNaming());
  m_routing->Start();
  // The window is made as wide as the lists are now.
  FitLists();
  // The window hands idle events only to those that ask (AppWindow).
  SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
  Bind(wxEVT_IDLE, &RoutingPanel::FitListsOnScreen, this);
}

RoutingPanel::~RoutingPanel() {
  // The routing tells its view nothing more.
  m_wake.Stop();
  m_routing.reset();
}

PortList* RoutingPanel::AddList(wxWindow* parent, int id) {
  // A list to choose from, not text to type: it names the connected port,
  // and takes one stop of the Tab key. A name longer than the list shows
  // cut; the drop-down shows it whole, as far as the screen is wide.
  auto* list = new PortList(parent, id, "portList");
  // What the drop-down shows is read from the MIDI system as it opens, in
  // case no word of a device came (a driver's ports need not come as
  // device interfaces).
  list->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& event) {
    event.Skip();
    m_routing->LookNow();
  });
  return list;
}

void RoutingPanel::OnMidiSystem(wxCommandEvent&) {
  if (!m_system) return;
  const int selection = m_system->GetSelection();
  if (selection < 0) return;
  m_routing->ChooseSystem(static_cast<MidiSystemKind>(selection));
}

void RoutingPanel::ForgetPorts() {
  m_routing->ForgetPorts();
  m_wake.Stop();
}

void RoutingPanel::ShowList(Direction direction, const std::vector<std::string>& entries) {
  std::vector<wxString> shown;
  shown.reserve(entries.size());
  for (const std::string& entry : entries) shown.push_back(wxString::FromUTF8(entry));
  // The lists keep their width whatever names they hold.
  Of(direction).list->Set(shown);
}

void RoutingPanel::ShowSelection(Direction direction, int entry) {
  Side& side = Of(direction);
  side.list->SetSelection(entry < 0 ? wxNOT_FOUND : entry);
  ShowTip(side);
}

void RoutingPanel::ShowStatus(Direction direction, const std::string& text) {
  m_host.SetStatus(
      direction == Direction::Input ? WindowIds::SLOT_INPUT_PORT : WindowIds::SLOT_OUTPUT_PORT,
      wxString::FromUTF8(text));
}

void RoutingPanel::ShowSystemStatus(const std::string& text) {
  m_host.SetStatus(WindowIds::SLOT_MIDI_SYSTEM, wxString::FromUTF8(text));
}

void RoutingPanel::SettingSaved(bool saved) { m_host.SettingSaved(saved); }

void RoutingPanel::WakeAt(double at) {
  if (at < 0) {
    m_wake.Stop();
    return;
  }
  const double wait = at - EngineClock();
  m_wake.StartOnce(std::max(1, static_cast<int>(std::ceil(wait * 1000))));
}

void RoutingPanel::OnPort(Direction direction, wxCommandEvent&) {
  m_routing->Choose(direction, Of(direction).list->GetSelection());
}

void RoutingPanel::FitListsOnScreen(wxIdleEvent& event) {
  event.Skip();
  if (!IsShownOnScreen()) return;
  Unbind(wxEVT_IDLE, &RoutingPanel::FitListsOnScreen, this);
  SetExtraStyle(GetExtraStyle() & ~wxWS_EX_PROCESS_IDLE);
  FitLists();
  m_host.FitContent();
}

bool RoutingPanel::FitLists() {
  const Side* sides[] = {&m_input, &m_output};
  std::vector<int> wanted;
  std::vector<int> current;
  int listed = 0;
  int height = 0;
  for (const Side* side : sides) {
    const wxSize needed = SizeForText(side->list, kListWidthText);
    wanted.push_back(needed.x);
    height = std::max(height, needed.y);
    const int now = side->list->GetMinSize().x;
    current.push_back(std::max(now, 0));
    listed += side->list->GetEffectiveMinSize().x;
  }
  // What the row takes beside its lists: its other items and the group's
  // frame (the group's own width follows the lists).
  auto* box = static_cast<wxStaticBoxSizer*>(GetSizer());
  int top = 0;
  int frame = 0;
  box->GetStaticBox()->GetBordersForSizer(&top, &frame);
  const int others = box->wxBoxSizer::CalcMin().x - listed + 2 * frame;
  const int least = SizeForText(m_input.list, wxString(kNoPortEntry) + " ").x;
  const std::vector<int> widths =
      FitListWidths(wanted, current, m_host.ContentRoom() - others, least);
  bool changed = false;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const wxSize size(widths[i], height);
    if (sides[i]->list->GetMinSize() == size) continue;
    sides[i]->list->SetMinSize(size);
    changed = true;
  }
  if (changed) InvalidateBestSize();
  return changed;
}

void RoutingPanel::ShowTip(Side& side) {
  PortList* list = side.list;
  const wxString chosen = list->GetSelection() > 0 ? list->GetStringSelection() : wxString();
  const bool cut = !chosen.empty() && !list->ShowsWhole(chosen);
  const wxString tip =
      wxString::FromUTF8(PortListTip(side.help.utf8_string(), chosen.utf8_string(), cut));
  if (list->GetToolTipText() != tip) list->SetToolTip(tip);
}
