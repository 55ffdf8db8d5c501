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

std::vector<wxString> ToNames(const std::vector<std::string>& ports) {
  std::vector<wxString> names;
  names.reserve(ports.size());
  for (const std::string& port : ports) names.push_back(ShownPortName(port));
  return names;
}

}  // namespace

RoutingPanel::RoutingPanel(wxWindow* parent, MidiSystem& ports, MidiSystemKind startup,
                           Settings& settings, PanelHost& host)
    : wxPanel(parent),
      m_ports(&ports),
      m_settings(settings),
      m_host(host),
      m_input(true, kInputHelp, SystemPortNaming()),
      m_output(false, kOutputHelp, SystemPortNaming()) {
  Bind(wxEVT_CHOICE, &RoutingPanel::OnInputPort, this, WindowIds::ID_INPUT_PORT);
  Bind(wxEVT_CHOICE, &RoutingPanel::OnOutputPort, this, WindowIds::ID_OUTPUT_PORT);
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

  LoadRememberedPorts();
  RefreshPorts(true, true);
  // The window is made as wide as the lists are now.
  FitLists();
  // The window hands idle events only to those that ask (AppWindow).
  SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
  Bind(wxEVT_IDLE, &RoutingPanel::FitListsOnScreen, this);
  m_pacedLook.Bind(wxEVT_TIMER, &RoutingPanel::OnPacedLook, this);
  m_retryLook.Bind(wxEVT_TIMER, &RoutingPanel::OnRetry, this);
  ArmRetry();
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
    RefreshPorts(false, true);
  });
  return list;
}

void RoutingPanel::LoadRememberedPorts() {
  const MidiSystemKind system = m_ports->Current();
  for (Side* direction : {&m_input, &m_output}) {
    PortRoute& route = direction->route;
    std::string ownText, oldText;
    const bool hasOwn =
        m_settings.Read(PortKey(system, DirectionOf(*direction)).utf8_string(), &ownText);
    const bool hasOld = m_settings.Read(
        PortKey(MidiSystemKind::Auto, DirectionOf(*direction)).utf8_string(), &oldText);
    const wxString own = wxString::FromUTF8(ownText), old = wxString::FromUTF8(oldText);
    route.wanted.clear();
    route.lost.clear();
    // A stored empty name is the player's "(none)"; no key, nothing chosen yet.
    route.noneChosen =
        RememberedPort(system, hasOwn, own, hasOld, old, &route.wanted) && route.wanted.empty();
  }
}

void RoutingPanel::SavePort(bool input, const wxString& name) {
  const MidiSystemKind system = m_ports->Current();
  const Direction direction = input ? Direction::Input : Direction::Output;
  const Settings::Batch together(m_settings, [this](bool saved) { m_host.SettingSaved(saved); });
  m_settings.Write(PortKey(MidiSystemKind::Auto, direction).utf8_string(), name.utf8_string());
  if (system != MidiSystemKind::Auto)
    m_settings.Write(PortKey(system, direction).utf8_string(), name.utf8_string());
}

void RoutingPanel::OnMidiSystem(wxCommandEvent&) {
  if (!m_ports || !m_system) return;
  const int selection = m_system->GetSelection();
  if (selection < 0) return;
  const auto wanted = static_cast<MidiSystemKind>(selection);
  m_host.SettingSaved(m_settings.Write(kMidiSystemKey, MidiSystemValue(wanted)));
  // Our client moves: the other system's closes with its connections, and
  // the ports remembered for the new one are looked for. On the system it
  // is on already it stays, and nothing played meanwhile is lost.
  if (!m_ports->Choose(wanted)) {
    RefreshPorts(false, false);
    return;
  }
  LoadRememberedPorts();
  RefreshPorts(true, true);
}

void RoutingPanel::ForgetPorts() {
  m_ports = nullptr;
  m_pacedLook.Stop();
  m_retryLook.Stop();
}

Direction RoutingPanel::DirectionOf(const Side& side) {
  return side.route.input ? Direction::Input : Direction::Output;
}

int RoutingPanel::Slot(const Side& direction) const {
  return direction.route.input ? WindowIds::SLOT_INPUT_PORT : WindowIds::SLOT_OUTPUT_PORT;
}

void RoutingPanel::FitListsOnScreen(wxIdleEvent& event) {
  event.Skip();
  if (!IsShownOnScreen()) return;
  Unbind(wxEVT_IDLE, &RoutingPanel::FitListsOnScreen, this);
  SetExtraStyle(GetExtraStyle() & ~wxWS_EX_PROCESS_IDLE);
  FitLists();
  m_host.ContentGrew();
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

void RoutingPanel::ShowTip(Side& direction) {
  PortList* list = direction.list;
  const wxString chosen = list->GetSelection() > 0 ? list->GetStringSelection() : wxString();
  const bool cut = !chosen.empty() && !list->ShowsWhole(chosen);
  const wxString tip = PortListTip(direction.help, chosen, cut);
  if (list->GetToolTipText() != tip) list->SetToolTip(tip);
}

void RoutingPanel::News(const MidiNews& news) {
  if (!m_ports) return;
  // A look at the lists is never wrong; news that a system went or came is
  // out of date when it is of a client closed since.
  if (news.kind != MidiNews::Kind::PortsChanged && news.client != m_ports->Client()) return;
  if (news.kind == MidiNews::Kind::PortsChanged) {
    const RefreshPacer::Step step = m_pacer.News(EngineClock());
    if (step.kind == RefreshPacer::Step::LookLater) {
      const double wait = step.at - EngineClock();
      m_pacedLook.StartOnce(std::max(1, static_cast<int>(std::ceil(wait * 1000))));
    }
    if (step.kind != RefreshPacer::Step::LookNow) return;
  } else {
    // The system went away or came back: every port was closed with it, and
    // the ones that were open are waited for.
    for (Side* side : {&m_input, &m_output}) {
      const std::string& last = m_ports->LastOpened(DirectionOf(*side));
      if (!last.empty()) side->route.lost = ShownPortName(last);
    }
  }
  RefreshPorts(false, true);
}

void RoutingPanel::OnPacedLook(wxTimerEvent&) { RefreshPorts(false, true); }

void RoutingPanel::OnRetry(wxTimerEvent&) { RefreshPorts(false, true); }

void RoutingPanel::ArmRetry() {
  double due = -1;
  for (const Side* side : {&m_input, &m_output}) {
    if (side->retry.Due() && (due < 0 || side->retry.At() < due)) due = side->retry.At();
  }
  if (!m_ports || due < 0) {
    m_retryLook.Stop();
    return;
  }
  const double wait = due - EngineClock();
  m_retryLook.StartOnce(std::max(1, static_cast<int>(std::ceil(wait * 1000))));
}

void RoutingPanel::RefreshPorts(bool startup, bool listsChanged) {
  if (!m_ports) return;
  if (listsChanged) {
    m_host.LookingAtPorts();
    m_pacer.Looked(EngineClock());
    m_pacedLook.Stop();
  }
  if (!m_ports->Available()) {
    // Nothing to list and nothing to open: one plain word instead of the
    // ports' own errors.
    m_host.SetStatus(WindowIds::SLOT_MIDI_SYSTEM, m_ports->Held()
                                                      ? HeldSystemText(m_ports->Current())
                                                      : AbsentSystemText(m_ports->Wanted()));
    for (Side* direction : {&m_input, &m_output}) {
      direction->shown = {kNoPortEntry};
      direction->list->Set(direction->shown);
      direction->ports.clear();
      ShowRoute(*direction, {}, -1);
      m_host.SetStatus(Slot(*direction), wxString());
      // Tried again once the system is back, which its news tells.
      direction->retry.Settled();
    }
    ArmRetry();
    return;
  }
  m_host.SetStatus(WindowIds::SLOT_MIDI_SYSTEM, wxString());
  // A server that took our client only a moment after start-up (busy, or
  // started after the program) is looked at as at start-up: what is opened
  // does not hang on which came first.
  const bool firstLook = startup || !m_looked;
  m_looked = true;
  if (firstLook || listsChanged) {
    RefreshDirection(m_input, m_ports->Inputs(), firstLook);
    RefreshDirection(m_output, m_ports->Outputs(), firstLook);
  }
  ArmRetry();
}

void RoutingPanel::RefreshDirection(Side& direction, const std::vector<std::string>& ports,
                                    bool startup) {
  const std::vector<wxString> names = ToNames(ports);
  direction.ports = ports;
  // A connection the system took with its port (gone, and perhaps back
  // under the same name since, unconnected) or with itself: that port is
  // waited for, and connected anew once it is listed.
  const Direction which = DirectionOf(direction);
  const std::string open = m_ports->OpenName(which);
  const std::string last = m_ports->LastOpened(which);
  if (open.empty() && !last.empty()) {
    direction.route.lost = ShownPortName(last);
    ClosePort(direction);
  }
  const PortRoute::Look look = direction.route.Refresh(names, ShownPortName(open), startup);
  // The open port went away. Nothing else is chosen in its place.
  if (look.openGone) ClosePort(direction);

  std::vector<wxString> entries{kNoPortEntry};
  entries.insert(entries.end(), names.begin(), names.end());
  PortList* list = direction.list;
  if (direction.shown != entries) {
    // The lists keep their width whatever names they hold.
    list->Set(entries);
    direction.shown = std::move(entries);
  }
  if (look.target >= 0) {
    list->SetSelection(look.target + 1);
    OpenSelectedPort(direction, false);
    return;
  }
  // Open, or waiting for news of the port: nothing to try again.
  direction.retry.Settled();
  ShowRoute(direction, names, look.openAt);
}

void RoutingPanel::ShowRoute(Side& direction, const std::vector<wxString>& names, int openAt) {
  const PortRoute::View view = direction.route.Show(names, openAt);
  direction.list->SetSelection(view.selection < 0 ? wxNOT_FOUND : view.selection);
  ShowTip(direction);
  m_host.SetStatus(Slot(direction), view.status);
}

void RoutingPanel::ClosePort(const Side& direction) {
  if (direction.route.input) {
    m_ports->CloseInput();
  } else {
    m_ports->CloseOutput();
  }
}

void RoutingPanel::OpenSelectedPort(Side& direction, bool chosen) {
  PortRoute& route = direction.route;
  PortList* list = direction.list;
  const int selection = list->GetSelection();
  if (selection <= 0) {
    // "(none)": that direction closes, and stays closed through a restart.
    ClosePort(direction);
    direction.retry.Settled();
    if (chosen) {
      route.ChooseNone();
      SavePort(route.input, wxEmptyString);
    }
    const std::vector<wxString> names(direction.shown.begin() + 1, direction.shown.end());
    ShowRoute(direction, names, -1);
    return;
  }
  // Opened by the name the MIDI system gave it, which the entry may show
  // escaped.
  const wxString name = list->GetString(selection);
  const auto entry = static_cast<std::size_t>(selection - 1);
  const std::string port =
      entry < direction.ports.size() ? direction.ports[entry] : PortNameBytes(name);
  // The player's choice is stored before it is connected, which a held
  // server may keep waiting.
  if (chosen) SavePort(route.input, name);
  const bool opened = route.input ? m_ports->OpenInput(port) : m_ports->OpenOutput(port);
  if (opened) {
    direction.retry.Settled();
  } else {
    ClosePort(direction);
    list->SetSelection(wxNOT_FOUND);
    // Listed, yet not connected: tried again at the next news, or soon.
    direction.retry.Failed(EngineClock());
  }
  ShowTip(direction);
  const bool remember = route.Opened(name, chosen, opened);
  m_host.SetStatus(Slot(direction), route.OpenedStatus(opened));
  if (remember && !chosen) SavePort(route.input, name);
  ArmRetry();
}

void RoutingPanel::OnInputPort(wxCommandEvent& event) {
  if (!m_ports) return;
  OpenSelectedPort(m_input, event.GetEventObject() != nullptr);
}

void RoutingPanel::OnOutputPort(wxCommandEvent& event) {
  if (!m_ports) return;
  OpenSelectedPort(m_output, event.GetEventObject() != nullptr);
}
