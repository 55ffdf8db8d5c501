#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "ConnectRetry.h"
#include "Direction.h"
#include "MidiBackend.h"
#include "MidiSystemKind.h"
#include "PortRoute.h"
#include "RefreshPacer.h"

class MidiSystem;
class Settings;

// The MIDI routing, for the window and for a program without one: the
// ports each direction lists, opens and waits for, kept up to date while
// ports come and go. It opens the remembered ports when they appear, waits
// for ports that went away, and remembers the player's choice, by name, in
// the settings store. Plain code on its owner's thread (the GUI thread, or
// a headless program's loop), but for HandOver. What it decides, it shows
// and tells through its View.
class PortRouting {
 public:
  // What the routing shows: a window's lists and status line, or a log.
  // Each has nothing to do by default.
  class View {
   public:
    virtual ~View() = default;
    // A direction's entries changed: kNoPortEntry first, then every port
    // as shown (ShownPortName).
    virtual void ShowList(Direction direction, const std::vector<std::string>& entries) {
      (void)direction;
      (void)entries;
    }
    // The entry a direction shows as chosen: -1 none of them (while a
    // named port is waited for, or one did not connect), 0 kNoPortEntry.
    virtual void ShowSelection(Direction direction, int entry) {
      (void)direction;
      (void)entry;
    }
    // What the status line says of a direction; empty for nothing.
    virtual void ShowStatus(Direction direction, const std::string& text) {
      (void)direction;
      (void)text;
    }
    // What it says of the MIDI system; empty for nothing.
    virtual void ShowSystemStatus(const std::string& text) { (void)text; }
    // A port was connected (`opened`), or did not connect; by its shown
    // name.
    virtual void Connected(Direction direction, const std::string& name, bool opened) {
      (void)direction;
      (void)name;
      (void)opened;
    }
    // How the save of a choice went (Settings::Write's result).
    virtual void SettingSaved(bool saved) { (void)saved; }
    // When to call Wake() next, on the engine clock (EngineClock()); a
    // negative time when nothing is due. Each call replaces the last.
    virtual void WakeAt(double at) { (void)at; }
  };

  // `ports` was opened on `startup` at start-up (StartupSystem); `naming`
  // is how the system's names change when a device comes again.
  PortRouting(MidiSystem& ports, MidiSystemKind startup, Settings& settings, View& view,
              PortNaming naming = PortNaming::Linux);
  PortRouting(const PortRouting&) = delete;
  PortRouting& operator=(const PortRouting&) = delete;

  // Takes the ports remembered for the system our client is on as the ones
  // each direction waits for, and looks at the lists as at start-up.
  void Start();

  // On any thread (the MIDI system's own): whether `news` has to be handed
  // to the owner's thread for News. Word that the ports changed is handed
  // over once until the next look at the lists, however many ports another
  // program makes: the rest would only wake the owner.
  bool HandOver(const MidiNews& news);
  // The MIDI system's news, on the owner's thread: the lists are looked at
  // again (at most once per RefreshPacer gap), and when the system went or
  // came, the ports that were open are waited for.
  void News(const MidiNews& news);
  // The time WakeAt gave has come: a paced look, or a port that did not
  // connect tried again.
  void Wake();
  // Looks at the lists now (a list about to drop down).
  void LookNow();

  // The player chose entry `entry` of a direction (0 for kNoPortEntry): it
  // is remembered, and opened.
  void Choose(Direction direction, int entry);
  // The port named `name` (as shown; empty for kNoPortEntry) becomes the
  // direction's choice: remembered, and opened when it is listed, as if the
  // player had chosen it. False when the choice could not be saved.
  bool ChooseName(Direction direction, const std::string& name);
  // The player chose a MIDI system: our client moves to it, and the ports
  // remembered for it are looked for.
  void ChooseSystem(MidiSystemKind kind);

  // From now on the routing leaves the MIDI system alone: the engine that
  // owns it is about to end.
  void ForgetPorts();

  const std::vector<std::string>& Entries(Direction direction) const { return Of(direction).shown; }
  int Selection(Direction direction) const { return Of(direction).selection; }
  const std::string& Status(Direction direction) const { return Of(direction).status; }
  const std::string& SystemStatus() const { return m_systemStatus; }
  // The MIDI system last chosen: the one at start-up until the player
  // chooses another.
  MidiSystemKind ChosenSystem() const { return m_chosenSystem; }
  // What the direction keeps: the port chosen or waited for.
  const PortRoute& Route(Direction direction) const { return Of(direction).route; }

 private:
  // One direction: its route, and what its list shows.
  struct Side {
    Side(Direction direction, PortNaming naming) : route(direction, naming) {}
    PortRoute route;
    // The ports its entries name (after kNoPortEntry), as the MIDI system
    // names them.
    std::vector<std::string> ports;
    // The entries shown.
    std::vector<std::string> shown;
    int selection = -1;
    std::string status;
    // The port to open is listed but did not connect: when to try again.
    ConnectRetry retry;
  };

  Side& Of(Direction direction) { return direction == Direction::Input ? m_input : m_output; }
  const Side& Of(Direction direction) const {
    return direction == Direction::Input ? m_input : m_output;
  }
  void LoadRememberedPorts();
  // Remembers the port of a direction for the system our client is on, and
  // under the keys of earlier versions too.
  bool SavePort(Direction direction, const std::string& name);
  // Looks at the MIDI system: updates the lists, opens the remembered
  // ports when they appear and reports ports that went away.
  // `listsChanged` when the lists may be other than at the last look.
  void RefreshPorts(bool startup, bool listsChanged);
  void RefreshDirection(Side& side, bool startup);
  // Opens entry `entry` of the side's list; `chosen` when the player
  // picked it, so that it becomes the remembered one.
  void Open(Side& side, int entry, bool chosen);
  // Shows the open port (or kNoPortEntry, or nothing while a named port is
  // awaited) and says what is missing.
  void ShowRoute(Side& side, int openAt);
  void Select(Side& side, int entry);
  void SetStatus(Side& side, const std::string& text);
  void SetSystemStatus(const std::string& text);
  void ArmWake();

  MidiSystem* m_ports;
  MidiSystemKind m_chosenSystem;
  Settings& m_settings;
  View& m_view;
  Side m_input;
  Side m_output;
  std::string m_systemStatus;
  // Whether the ports have been looked at with a MIDI system answering: the
  // first such look, at start-up or when a JACK server first takes our
  // client, opens what start-up opens.
  bool m_looked = false;
  // News of the ports in a burst gets one look per gap at most; a look is
  // due at m_pacedAt when it is not negative.
  RefreshPacer m_pacer;
  double m_pacedAt = -1;
  double m_wakeAt = -1;
  // Word that the ports changed waits for the owner's next look.
  std::atomic<bool> m_newsWaits{false};
};
