#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include <string>
#include <vector>

#include "ConnectRetry.h"
#include "MidiBackend.h"
#include "MidiSystemKind.h"
#include "PortRoute.h"
#include "RefreshPacer.h"

class MidiSystem;
class PanelHost;
class Settings;
class PortList;
class wxChoice;
class wxIdleEvent;

// MIDI routing: the input and output port lists, kept up to date while
// ports come and go. Opens the remembered ports when they appear, reports
// ports that went away, and remembers the player's choice.
class RoutingPanel : public wxPanel {
 public:
  // `startup` is the MIDI system `ports` was opened on at start-up
  // (StartupSystem), which the panel's choice shows.
  RoutingPanel(wxWindow* parent, MidiSystem& ports, MidiSystemKind startup, Settings& settings,
               PanelHost& host);

  // From now on the panel leaves the MIDI system alone: the engine that
  // owns it is about to end.
  void ForgetPorts();
  // The MIDI system has news: the lists are looked at again, and when the
  // system went or came, the ports that were open are waited for.
  void News(const MidiNews& news);

 private:
  // One direction: its list and its route.
  struct Side {
    Side(bool input, const char* listHelp, PortNaming naming)
        : route(input, naming), help(listHelp) {}
    PortList* list = nullptr;
    PortRoute route;
    // What the list is for, its tooltip.
    wxString help;
    // The ports its entries name (after "(none)"), as the MIDI system
    // names them: the entries show them as text (ShownPortName).
    std::vector<std::string> ports;
    // The entries the list shows.
    std::vector<wxString> shown;
    // The port to open is listed but did not connect: when to try again.
    ConnectRetry retry;
  };

  PortList* AddList(wxWindow* parent, int id);
  // Takes the ports remembered for the system our client is on as the ones
  // each direction waits for.
  void LoadRememberedPorts();
  // Remembers the port of a direction for the system our client is on, and
  // under the keys of earlier versions too.
  void SavePort(bool input, const wxString& name);
  void OnMidiSystem(wxCommandEvent& event);
  // Looks at the MIDI system: updates the lists in place, opens the
  // remembered ports when they appear and reports ports that went away.
  // `listsChanged` when the MIDI system's lists may be other than at the
  // last look.
  void RefreshPorts(bool startup, bool listsChanged);
  void RefreshDirection(Side& direction, const std::vector<std::string>& ports, bool startup);
  // Opens the port selected in the direction's list; `chosen` when the user
  // picked it, so that it becomes the remembered one.
  void OpenSelectedPort(Side& direction, bool chosen);
  // Selects the open port (or "(none)", or nothing while a named port is
  // awaited) and says in the status line what is missing.
  void ShowRoute(Side& direction, const std::vector<wxString>& names, int openAt);
  void ClosePort(const Side& direction);
  int Slot(const Side& direction) const;
  static Direction DirectionOf(const Side& side);

  // The paced look at the lists that news of the ports asked for.
  void OnPacedLook(wxTimerEvent& event);
  // Sets the retry's timer for the first try due, or stops it when none is.
  void ArmRetry();
  void OnRetry(wxTimerEvent& event);

  // Fits the lists to their own width once the window is on screen, where
  // the theme has given them their real borders.
  void FitListsOnScreen(wxIdleEvent& event);
  // Gives each list a width of its own, whatever its names, as far as the
  // screen has room for the row; true when a list's width changed.
  bool FitLists();
  // The list's tooltip: the chosen port's whole name too when the list
  // shows it cut.
  void ShowTip(Side& direction);
  void OnInputPort(wxCommandEvent& event);
  void OnOutputPort(wxCommandEvent& event);

  MidiSystem* m_ports;
  Settings& m_settings;
  PanelHost& m_host;
  Side m_input;
  Side m_output;
  // The MIDI system's choice; none where there is one system only.
  wxChoice* m_system = nullptr;
  // Whether the ports have been looked at with a MIDI system answering: the
  // first such look, at start-up or when a JACK server first takes our
  // client, opens what start-up opens.
  bool m_looked = false;
  // News of the ports in a burst gets one look per gap at most.
  RefreshPacer m_pacer;
  wxTimer m_pacedLook;
  // A look made for a port that did not connect (Side::retry).
  wxTimer m_retryLook;
};
