#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include <memory>
#include <string>
#include <vector>

#include "MidiBackend.h"
#include "MidiSystemKind.h"
#include "PortRouting.h"

class MidiSystem;
class PanelHost;
class Settings;
class PortList;
class wxChoice;
class wxIdleEvent;

// MIDI routing: the input and output port lists, kept up to date while
// ports come and go. The routing (PortRouting) decides what is opened,
// waited for and remembered; the panel shows it and takes the player's
// choices.
class RoutingPanel : public wxPanel, private PortRouting::View {
 public:
  // `startup` is the MIDI system `ports` was opened on at start-up
  // (StartupSystem), which the panel's choice shows.
  RoutingPanel(wxWindow* parent, MidiSystem& ports, MidiSystemKind startup, Settings& settings,
               PanelHost& host);
  ~RoutingPanel() override;

  // From now on the panel leaves the MIDI system alone: the engine that
  // owns it is about to end.
  void ForgetPorts();
  // On any thread: whether the MIDI system's news has to reach News on
  // the GUI thread (PortRouting::HandOver).
  bool HandOver(const MidiNews& news) { return m_routing->HandOver(news); }
  // The MIDI system has news: the lists are looked at again, and when the
  // system went or came, the ports that were open are waited for.
  void News(const MidiNews& news) { m_routing->News(news); }

 private:
  // One direction's list.
  struct Side {
    explicit Side(const char* listHelp) : help(listHelp) {}
    PortList* list = nullptr;
    // What the list is for, its tooltip.
    wxString help;
  };

  // PortRouting::View.
  void ShowList(Direction direction, const std::vector<std::string>& entries) override;
  void ShowSelection(Direction direction, int entry) override;
  void ShowStatus(Direction direction, const std::string& text) override;
  void ShowSystemStatus(const std::string& text) override;
  void SettingSaved(bool saved) override;
  void WakeAt(double at) override;

  Side& Of(Direction direction) { return direction == Direction::Input ? m_input : m_output; }
  PortList* AddList(wxWindow* parent, int id);
  void OnMidiSystem(wxCommandEvent& event);
  // Fits the lists to their own width once the window is on screen, where
  // the theme has given them their real borders.
  void FitListsOnScreen(wxIdleEvent& event);
  // Gives each list a width of its own, whatever its names, as far as the
  // screen has room for the row; true when a list's width changed.
  bool FitLists();
  // The list's tooltip: the chosen port's whole name too when the list
  // shows it cut.
  void ShowTip(Side& side);
  void OnPort(Direction direction, wxCommandEvent& event);

  PanelHost& m_host;
  Side m_input;
  Side m_output;
  // The MIDI system's choice; none where there is one system only.
  wxChoice* m_system = nullptr;
  // A paced look at the lists, or a port that did not connect tried again.
  wxTimer m_wake;
  std::unique_ptr<PortRouting> m_routing;
};
