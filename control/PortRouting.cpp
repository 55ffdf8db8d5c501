#include "PortRouting.h"

#include "Clock.h"
#include "MidiSystem.h"
#include "MidiSystemChoice.h"
#include "PortName.h"
#include "Settings.h"

PortRouting::PortRouting(MidiSystem& ports, MidiSystemKind startup, Settings& settings, View& view,
                         PortNaming naming)
    : m_ports(&ports),
      m_chosenSystem(startup),
      m_settings(settings),
      m_view(view),
      m_input(Direction::Input, naming),
      m_output(Direction::Output, naming) {}

void PortRouting::Start() {
  LoadRememberedPorts();
  RefreshPorts(true, true);
}

void PortRouting::LoadRememberedPorts() {
  const MidiSystemKind system = m_ports->Current().value_or(MidiSystemKind::Auto);
  for (Side* side : {&m_input, &m_output}) {
    PortRoute& route = side->route;
    std::string own, old;
    const bool hasOwn = m_settings.Read(PortKey(system, route.direction), &own);
    const bool hasOld = m_settings.Read(PortKey(MidiSystemKind::Auto, route.direction), &old);
    route.wanted.clear();
    route.lost.clear();
    // A stored empty name is the player's "(none)"; no key, nothing chosen yet.
    route.noneChosen =
        RememberedPort(system, hasOwn, own, hasOld, old, &route.wanted) && route.wanted.empty();
  }
}

bool PortRouting::SavePort(Direction direction, const std::string& name) {
  const MidiSystemKind system = m_ports->Current().value_or(MidiSystemKind::Auto);
  bool saved = true;
  {
    const Settings::Batch together(m_settings, [&saved](bool worked) { saved = worked; });
    m_settings.Write(PortKey(MidiSystemKind::Auto, direction), name);
    if (system != MidiSystemKind::Auto) m_settings.Write(PortKey(system, direction), name);
  }
  m_view.SettingSaved(saved);
  return saved;
}

bool PortRouting::HandOver(const MidiNews& news) {
  return news.kind != MidiNews::Kind::PortsChanged || !m_newsWaits.exchange(true);
}

void PortRouting::News(const MidiNews& news) {
  if (!m_ports) return;
  m_ports->Heard(news);
  // A look at the lists is never wrong; news that a system went or came is
  // out of date when it is of a client closed since.
  if (news.kind != MidiNews::Kind::PortsChanged && news.client != m_ports->Client()) return;
  if (news.kind == MidiNews::Kind::PortsChanged) {
    const RefreshPacer::Step step = m_pacer.News(EngineClock());
    if (step.kind == RefreshPacer::Step::LookLater) {
      m_pacedAt = step.at;
      ArmWake();
    }
    if (step.kind != RefreshPacer::Step::LookNow) return;
  } else {
    // The system went away or came back: every port was closed with it, and
    // the ones that were open are waited for.
    for (Side* side : {&m_input, &m_output}) {
      const std::string& last = m_ports->LastOpened(side->route.direction);
      if (!last.empty()) side->route.lost = ShownPortName(last);
    }
  }
  RefreshPorts(false, true);
}

void PortRouting::Wake() { RefreshPorts(false, true); }

void PortRouting::LookNow() { RefreshPorts(false, true); }

void PortRouting::ChooseSystem(MidiSystemKind wanted) {
  if (!m_ports) return;
  m_chosenSystem = wanted;
  m_view.SettingSaved(m_settings.Write(kMidiSystemKey, MidiSystemValue(wanted)));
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

void PortRouting::ForgetPorts() {
  m_ports = nullptr;
  m_pacedAt = -1;
  ArmWake();
}

void PortRouting::ArmWake() {
  double due = m_pacedAt;
  for (const Side* side : {&m_input, &m_output}) {
    if (side->retry.Due() && (due < 0 || side->retry.At() < due)) due = side->retry.At();
  }
  if (!m_ports) due = -1;
  if (due == m_wakeAt) return;
  m_wakeAt = due;
  m_view.WakeAt(due);
}

void PortRouting::Select(Side& side, int entry) {
  side.selection = entry;
  m_view.ShowSelection(side.route.direction, entry);
}

void PortRouting::SetStatus(Side& side, const std::string& text) {
  if (side.status == text) return;
  side.status = text;
  m_view.ShowStatus(side.route.direction, text);
}

void PortRouting::SetSystemStatus(const std::string& text) {
  if (m_systemStatus == text) return;
  m_systemStatus = text;
  m_view.ShowSystemStatus(text);
}

void PortRouting::RefreshPorts(bool startup, bool listsChanged) {
  if (!m_ports) return;
  if (listsChanged) {
    m_newsWaits = false;
    m_pacer.Looked(EngineClock());
    m_pacedAt = -1;
  }
  if (!m_ports->Available()) {
    // Nothing to list and nothing to open: one plain word instead of the
    // ports' own errors.
    SetSystemStatus(m_ports->Held() ? HeldSystemText(*m_ports->Current())
                                    : AbsentSystemText(m_ports->Wanted()));
    for (Side* side : {&m_input, &m_output}) {
      side->ports.clear();
      if (side->shown != std::vector<std::string>{kNoPortEntry}) {
        side->shown = {kNoPortEntry};
        m_view.ShowList(side->route.direction, side->shown);
      }
      Select(*side, side->route.Show({}, -1).selection);
      SetStatus(*side, std::string());
      // Tried again once the system is back, which its news tells.
      side->retry.Settled();
    }
    ArmWake();
    return;
  }
  SetSystemStatus(std::string());
  // A server that took our client only a moment after start-up (busy, or
  // started after the program) is looked at as at start-up: what is opened
  // does not hang on which came first.
  const bool firstLook = startup || !m_looked;
  m_looked = true;
  if (firstLook || listsChanged) {
    RefreshDirection(m_input, firstLook);
    RefreshDirection(m_output, firstLook);
  }
  ArmWake();
}

void PortRouting::RefreshDirection(Side& side, bool startup) {
  const Direction direction = side.route.direction;
  side.ports = m_ports->Ports(direction);
  std::vector<std::string> names;
  names.reserve(side.ports.size());
  for (const std::string& port : side.ports) names.push_back(ShownPortName(port));
  // A connection the system took with its port (gone, and perhaps back
  // under the same name since, unconnected) or with itself: that port is
  // waited for, and connected anew once it is listed.
  const std::string open = m_ports->OpenName(direction);
  const std::string last = m_ports->LastOpened(direction);
  if (open.empty() && !last.empty()) {
    side.route.lost = ShownPortName(last);
    m_ports->Disconnect(direction);
  }
  const PortRoute::Look look = side.route.Refresh(names, ShownPortName(open), startup);
  // The open port went away. Nothing else is chosen in its place.
  if (look.openGone) m_ports->Disconnect(direction);

  std::vector<std::string> entries{kNoPortEntry};
  entries.insert(entries.end(), names.begin(), names.end());
  if (side.shown != entries) {
    side.shown = std::move(entries);
    m_view.ShowList(direction, side.shown);
  }
  if (look.target >= 0) {
    Open(side, look.target + 1, false);
    return;
  }
  // Open, or waiting for news of the port: nothing to try again.
  side.retry.Settled();
  ShowRoute(side, look.openAt);
}

void PortRouting::ShowRoute(Side& side, int openAt) {
  const std::vector<std::string> names(side.shown.begin() + 1, side.shown.end());
  const PortRoute::View view = side.route.Show(names, openAt);
  Select(side, view.selection);
  SetStatus(side, view.status);
}

void PortRouting::Choose(Direction direction, int entry) {
  if (!m_ports) return;
  Side& side = Of(direction);
  if (entry < 0 || entry >= static_cast<int>(side.shown.size())) return;
  Open(side, entry, true);
}

bool PortRouting::ChooseName(Direction direction, const std::string& name) {
  if (!m_ports) return false;
  Side& side = Of(direction);
  if (name.empty() || name == kNoPortEntry) {
    side.route.ChooseNone();
    const bool saved = SavePort(direction, std::string());
    if (!side.shown.empty()) Open(side, 0, false);
    return saved;
  }
  side.route.wanted = name;
  side.route.noneChosen = false;
  side.route.lost.clear();
  const bool saved = SavePort(direction, name);
  RefreshPorts(false, true);
  return saved;
}

void PortRouting::Open(Side& side, int entry, bool chosen) {
  PortRoute& route = side.route;
  const Direction direction = route.direction;
  Select(side, entry);
  if (entry <= 0) {
    // "(none)": that direction closes, and stays closed through a restart.
    m_ports->Disconnect(direction);
    side.retry.Settled();
    if (chosen) {
      route.ChooseNone();
      SavePort(direction, std::string());
    }
    ShowRoute(side, -1);
    ArmWake();
    return;
  }
  // Opened by the name the MIDI system gave it, which the entry may show
  // escaped.
  const std::string name = side.shown[static_cast<std::size_t>(entry)];
  const auto at = static_cast<std::size_t>(entry - 1);
  const std::string port = at < side.ports.size() ? side.ports[at] : PortNameBytes(name);
  // The player's choice is stored before it is connected, which a held
  // server may keep waiting.
  if (chosen) SavePort(direction, name);
  const bool opened = m_ports->Open(direction, port);
  if (opened) {
    side.retry.Settled();
  } else {
    m_ports->Disconnect(direction);
    Select(side, -1);
    // Listed, yet not connected: tried again at the next news, or soon.
    side.retry.Failed(EngineClock());
  }
  const bool remember = route.Opened(name, chosen, opened);
  SetStatus(side, route.OpenedStatus(opened));
  m_view.Connected(direction, name, opened);
  if (remember && !chosen) SavePort(direction, name);
  ArmWake();
}
