// MIDI routing: the input and output port lists, kept up to date while
// ports come and go.
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AppWindow.h"
#include "ContentSize.h"
#include "MidiSystemChoice.h"
#include "MidiThread.h"
#include "PortMatch.h"
#include "Settings.h"
#include "StatusLine.h"

namespace {

std::vector<wxString> ToNames(const std::vector<std::string>& ports) {
  std::vector<wxString> names;
  names.reserve(ports.size());
  for (const std::string& port : ports) names.push_back(wxString::FromUTF8(port));
  return names;
}

bool SameItems(const wxComboBox* list, const std::vector<wxString>& names) {
  if (list->GetCount() != names.size()) return false;
  for (unsigned i = 0; i < names.size(); ++i) {
    if (list->GetString(i) != names[i]) return false;
  }
  return true;
}

}  // namespace

void AppWindow::BuildRouting(wxBoxSizer* mainSizer) {
  auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, "MIDI Routing");
  wxWindow* parent = box->GetStaticBox();
  // The lists keep clear of the group's frame; the labels stand beside them.
  const int border = wxSizerFlags::GetDefaultBorder();
  const int label = wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT;
  const int list = wxTOP | wxBOTTOM;

  // The MIDI system, for a machine that has both.
  auto* systemLabel = new wxStaticText(parent, wxID_ANY, "&System:");
  box->Add(systemLabel, 0, label, border);
  wxArrayString systems;
  for (const char* system : kMidiSystemLabels) systems.Add(system);
  m_midiSystem = new wxChoice(parent, ID_MIDI_SYSTEM, wxDefaultPosition, wxDefaultSize, systems, 0,
                              wxDefaultValidator, "midiSystem");
  m_midiSystem->SetSelection(static_cast<int>(m_thread->Ports().Wanted()));
  box->Add(m_midiSystem, 0, wxALIGN_CENTER_VERTICAL | list, border);
  box->Add(10, 10, 0, 0, 0);

  // Lists to choose from, not text to type: the field always names the
  // connected port.
  auto* inputLabel = new wxStaticText(parent, wxID_ANY, "&Input:");
  box->Add(inputLabel, 0, label, border);
  m_inputPort =
      new wxComboBox(parent, ID_INPUT_PORT, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                     nullptr, wxCB_READONLY, wxDefaultValidator, "comboBox");
  box->Add(m_inputPort, 1, list, border);
  box->Add(10, 10, 0, 0, 0);
  auto* outputLabel = new wxStaticText(parent, wxID_ANY, "&Output:");
  box->Add(outputLabel, 0, label, border);
  m_outputPort =
      new wxComboBox(parent, ID_OUTPUT_PORT, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                     nullptr, wxCB_READONLY, wxDefaultValidator, "comboBox");
  box->Add(m_outputPort, 1, list | wxRIGHT, border);
  mainSizer->Add(box, 0, wxALIGN_CENTER_HORIZONTAL, 0);

  m_inputRoute.list = m_inputPort;
  m_outputRoute.list = m_outputPort;
  LoadRememberedPorts();
  RefreshPorts(true);
}

MidiSystemKind AppWindow::StartupSystem() {
  wxString stored;
  m_config->Read(kMidiSystemKey, &stored);
  wxString warning;
  const MidiSystemKind system =
      StartupMidiSystem(stored, std::getenv(kMidiSystemVariable), &warning);
  if (!warning.empty()) std::fprintf(stderr, "fretlane: %s\n", warning.utf8_str().data());
  return system;
}

void AppWindow::LoadRememberedPorts() {
  const MidiSystemKind system = m_thread->Ports().Current();
  for (PortRoute* route : {&m_inputRoute, &m_outputRoute}) {
    wxString own, old;
    const bool hasOwn = m_config->Read(PortKey(system, route->input), &own);
    const bool hasOld = m_config->Read(PortKey(MidiSystemKind::Auto, route->input), &old);
    route->wanted.clear();
    route->lost.clear();
    // A stored empty name is the player's "(none)"; no key, nothing chosen yet.
    route->noneChosen =
        RememberedPort(system, hasOwn, own, hasOld, old, &route->wanted) && route->wanted.empty();
  }
}

void AppWindow::SavePort(bool input, MidiSystemKind system, const wxString& name) {
  if (system != MidiSystemKind::Auto) SaveSetting(PortKey(system, input), name);
  SaveSetting(PortKey(MidiSystemKind::Auto, input), name);
}

void AppWindow::OnMidiSystem(wxCommandEvent&) {
  if (!m_thread) return;
  const int selection = m_midiSystem->GetSelection();
  if (selection < 0) return;
  const auto wanted = static_cast<MidiSystemKind>(selection);
  SaveSetting(kMidiSystemKey, MidiSystemValue(wanted));
  if (wanted == m_thread->Ports().Wanted()) return;
  // Our client moves: the other system's is closed with its connections,
  // and the ports remembered for the new one are looked for.
  m_thread->InitMidi(wanted);
  LoadRememberedPorts();
  RefreshPorts(true);
}

void AppWindow::OnPortsChanged() {
  wxQueueEvent(this, new wxCommandEvent(EVT_PORTS_CHANGED, ID_DIALOG));
}

void AppWindow::OnPortsChangedEvent(wxCommandEvent&) { RefreshPorts(false); }

void AppWindow::OnNotesDropped(std::uint64_t total) {
  auto* event = new wxCommandEvent(EVT_NOTES_DROPPED, ID_DIALOG);
  event->SetExtraLong(static_cast<long>(total));
  wxQueueEvent(this, event);
}

void AppWindow::OnNotesDroppedEvent(wxCommandEvent& event) {
  m_status[SLOT_NOTES_DROPPED] = NotesDroppedText(event.GetExtraLong());
  UpdateStatus();
}

void AppWindow::RefreshPorts(bool startup) {
  if (!m_thread) return;
  MidiSystem& ports = m_thread->Ports();
  const wxString wasOpen[] = {wxString::FromUTF8(ports.OpenInputName()),
                              wxString::FromUTF8(ports.OpenOutputName())};
  const MidiSystem::Changes changes = ports.TakeChanges();
  if (changes.system) {
    // The system went away or came back: every port was closed with it, and
    // the ones that were open are waited for.
    PortRoute* routes[] = {&m_inputRoute, &m_outputRoute};
    for (int i = 0; i < 2; ++i) {
      if (!wasOpen[i].empty()) routes[i]->lost = wasOpen[i];
    }
  }
  if (!ports.Available()) {
    // Nothing to list and nothing to open: one plain word instead of the
    // ports' own errors.
    m_status[SLOT_MIDI_SYSTEM] = AbsentSystemText(ports.Wanted());
    m_status[SLOT_INPUT_PORT].clear();
    m_status[SLOT_OUTPUT_PORT].clear();
    for (PortRoute* route : {&m_inputRoute, &m_outputRoute}) {
      route->list->Set(wxArrayString(1, std::vector<wxString>{kNoPortEntry}.data()));
      ShowRoute(*route, {}, -1);
      m_status[route->input ? SLOT_INPUT_PORT : SLOT_OUTPUT_PORT].clear();
    }
    UpdateStatus();
    return;
  }
  m_status[SLOT_MIDI_SYSTEM].clear();
  if (startup || changes.lists || changes.system) {
    RefreshRoute(m_inputRoute, ports.Inputs(), startup);
    RefreshRoute(m_outputRoute, ports.Outputs(), startup);
  }
  UpdateStatus();
}

void AppWindow::RefreshRoute(PortRoute& route, const std::vector<std::string>& ports,
                             bool startup) {
  MidiSystem& system = m_thread->Ports();
  const std::vector<wxString> names = ToNames(ports);
  wxString open =
      wxString::FromUTF8(route.input ? system.OpenInputName() : system.OpenOutputName());

  int openAt = -1;
  for (std::size_t i = 0; i < names.size() && !open.empty(); ++i) {
    if (names[i] == open) openAt = static_cast<int>(i);
  }
  if (!open.empty() && openAt < 0) {
    // The open port went away. Nothing else is chosen in its place.
    ClosePort(route);
    route.lost = open;
  }
  const int target = PortToOpen(names, Choice(route, openAt, startup));

  std::vector<wxString> entries{kNoPortEntry};
  entries.insert(entries.end(), names.begin(), names.end());
  if (!SameItems(route.list, entries)) {
    route.list->Set(wxArrayString(entries.size(), entries.data()));
    // A longer name than any before widens the list (the window grows
    // with it); a shorter list leaves the window as it is.
    if (IsShownOnScreen()) {
      const wxSize needed = SizeForText(route.list, wxEmptyString);
      if (needed.x > route.list->GetMinSize().x) {
        route.list->SetMinSize(needed);
        GetSizer()->SetSizeHints(this);
      }
    }
  }
  if (target >= 0 && target != openAt) {
    route.list->SetSelection(target + 1);
    OpenSelectedPort(route, false);
    return;
  }
  ShowRoute(route, names, openAt);
}

RouteChoice AppWindow::Choice(const PortRoute& route, int openAt, bool startup) {
  RouteChoice choice;
  choice.input = route.input;
  choice.noneChosen = route.noneChosen;
  choice.wanted = route.wanted;
  choice.lost = route.lost;
  choice.openAt = openAt;
  choice.startup = startup;
  return choice;
}

void AppWindow::ShowRoute(PortRoute& route, const std::vector<wxString>& names, int openAt) {
  wxString& status = m_status[route.input ? SLOT_INPUT_PORT : SLOT_OUTPUT_PORT];
  if (openAt >= 0) {
    route.list->SetSelection(openAt + 1);
    status.clear();
    return;
  }
  // "(none)" when nothing is wanted; blank while a named port is awaited.
  const bool awaited = !route.noneChosen && (!route.wanted.empty() || !route.lost.empty());
  route.list->SetSelection(awaited ? wxNOT_FOUND : 0);
  status = IdleRouteStatus(names, Choice(route, openAt, false));
}

void AppWindow::ClosePort(PortRoute& route) {
  MidiSystem& system = m_thread->Ports();
  if (route.input) {
    system.CloseInput();
  } else {
    system.CloseOutput();
  }
}

void AppWindow::OpenSelectedPort(PortRoute& route, bool chosen) {
  MidiSystem& system = m_thread->Ports();
  const int selection = route.list->GetSelection();
  const MidiSystemKind current = system.Current();
  if (selection <= 0) {
    // "(none)": that direction closes, and stays closed through a restart.
    ClosePort(route);
    if (chosen) {
      route.noneChosen = true;
      route.wanted.clear();
      route.lost.clear();
      SavePort(route.input, current, wxEmptyString);
    }
    std::vector<wxString> names;
    for (unsigned i = 1; i < route.list->GetCount(); ++i) names.push_back(route.list->GetString(i));
    ShowRoute(route, names, -1);
    UpdateStatus();
    return;
  }
  const wxString name = route.list->GetString(selection);
  const std::string port = name.utf8_string();
  const bool opened = route.input ? system.OpenInput(port) : system.OpenOutput(port);
  if (!opened) {
    ClosePort(route);
    route.list->SetSelection(wxNOT_FOUND);
  }
  // Only the user's choice is remembered: a port opened because the
  // remembered one is not there leaves the store as it was.
  const bool remember = chosen || (route.wanted.empty() && !route.noneChosen);
  if (chosen) {
    route.wanted = name;
    route.noneChosen = false;
  }
  if (route.input) {
    m_status[SLOT_INPUT_PORT] = opened ? wxString() : wxString("Error: Unable to open input port");
  } else {
    m_status[SLOT_OUTPUT_PORT] =
        opened ? wxString() : wxString("Error: Unable to open output port.");
  }
  if (opened) {
    route.lost.clear();
    if (remember) {
      route.wanted = name;
      SavePort(route.input, current, name);
    }
  }
  UpdateStatus();
}

void AppWindow::OnInputPort(wxCommandEvent& event) {
  if (!m_thread) return;
  OpenSelectedPort(m_inputRoute, event.GetEventObject() != nullptr);
}

void AppWindow::OnOutputPort(wxCommandEvent& event) {
  if (!m_thread) return;
  OpenSelectedPort(m_outputRoute, event.GetEventObject() != nullptr);
}
