#pragma once

#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

#include "Guitar.h"
#include "IMidiCallback.h"
#include "MidiSystemKind.h"
#include "PortMatch.h"

class MidiThread;
class Settings;
class wxBoxSizer;
class wxChoice;
class wxComboBox;
class wxSlider;
class wxStaticText;
class wxStatusBar;
class wxTextCtrl;
class wxScrollEvent;
class wxIdleEvent;

// Carries a chord report from the worker thread to the window.
wxDECLARE_EVENT(EVT_SENT_NOTES, wxCommandEvent);
// Word from the MIDI system's threads that the port lists or the system
// changed.
wxDECLARE_EVENT(EVT_PORTS_CHANGED, wxCommandEvent);
// From the worker: notes were dropped; the event's extra long is the total.
wxDECLARE_EVENT(EVT_NOTES_DROPPED, wxCommandEvent);

// The one window: MIDI routing, guitar tuning, note filter, sent notes and
// the status line. It owns the engine and the settings store.
class AppWindow : public wxDialog, public IMidiCallback {
 public:
  enum {
    ID_INPUT_PORT = 0,
    ID_OUTPUT_PORT = 1,
    ID_TUNING_FIRST = 2,  // string index 0; index i has id 2 + i
    ID_TUNING_LAST = 7,
    ID_DIALOG = 9,
    ID_MIN_LENGTH = 10,
    ID_MIN_LENGTH_TEXT = 11,
    ID_MIN_VELOCITY = 12,
    ID_MIN_VELOCITY_TEXT = 13,
    ID_MIDI_SYSTEM = 14,
  };
  // The status slots, one per source of messages; the status line shows the
  // lowest slot that has one. The ports and the tuning entries keep slots 0
  // to 7; other sources take slots of their own after them.
  enum StatusSlot {
    SLOT_INPUT_PORT = 0,
    SLOT_OUTPUT_PORT = 1,
    SLOT_TUNING_FIRST = 2,  // string index i has slot 2 + i
    SLOT_TUNING_LAST = 7,
    SLOT_MIDI_SYSTEM = 8,
    SLOT_SETTINGS = 9,
    SLOT_NOTES_DROPPED = 10,
  };
  static constexpr int kStatusSlots = 11;
  static constexpr int kColumns = 26;

  AppWindow();
  ~AppWindow() override;

  // Builds the window and starts the engine; false when the engine cannot
  // start (the user has been told why).
  bool Create();

  // IMidiCallback, on the worker thread and the MIDI system's: each hands
  // its news to the GUI thread as an event.
  void OnChordSent(const int frets[kStringCount]) override;
  void OnNotesDropped(std::uint64_t total) override;
  void OnPortsChanged() override;

  // For tests and tools: the engine while it runs, the status slots, the
  // cells of the sent notes grid.
  MidiThread* Engine() const { return m_thread; }
  const wxString& Status(int slot) const { return m_status[slot]; }
  wxStaticText* Cell(int column, int string) const { return m_sentNotes[column][string]; }

 private:
  void UpdateStatus();
  // Writes a setting; the status line tells when the store could not be
  // saved, until a save works again, and otherwise what of the settings
  // file could not be read.
  void SaveSetting(const wxString& key, const wxString& value);
  void SaveSetting(const wxString& key, long value);
  void ShowSaved(bool saved);
  // Asks the engine to stop and waits until it has ended.
  void StopEngine();

  // One direction of the MIDI routing: its list, what the user chose and
  // what is being waited for.
  struct PortRoute {
    explicit PortRoute(bool isInput) : input(isInput) {}
    bool input;
    wxComboBox* list = nullptr;
    wxString wanted;          // the stored or chosen port's name; empty when none yet
    wxString lost;            // a port that was open and went away
    bool noneChosen = false;  // the player chose "(none)"
  };

  void BuildRouting(wxBoxSizer* mainSizer);
  // The MIDI system to open at start-up: FRETLANE_MIDI_SYSTEM for this start,
  // or else the stored choice.
  MidiSystemKind StartupSystem();
  // Takes the ports remembered for the system the engine is on as the ones
  // each direction waits for.
  void LoadRememberedPorts();
  void OnMidiSystem(wxCommandEvent& event);
  // Remembers the port of a direction on `system`, and under the keys of
  // earlier versions too.
  void SavePort(bool input, MidiSystemKind system, const wxString& name);
  // Looks at the MIDI system: updates the lists in place, opens the
  // remembered ports when they appear and reports ports that went away.
  void RefreshPorts(bool startup);
  void RefreshRoute(PortRoute& route, const std::vector<std::string>& names, bool startup);
  // Opens the port selected in the route's list; `chosen` when the user
  // picked it, so that it becomes the remembered one.
  void OpenSelectedPort(PortRoute& route, bool chosen);
  static RouteChoice Choice(const PortRoute& route, int openAt, bool startup);
  // Selects the open port (or "(none)", or nothing while a named port is
  // awaited) and says in the status line what is missing.
  void ShowRoute(PortRoute& route, const std::vector<wxString>& names, int openAt);
  void ClosePort(PortRoute& route);
  void OnPortsChangedEvent(wxCommandEvent& event);
  void OnNotesDroppedEvent(wxCommandEvent& event);
  void BuildTuning(wxBoxSizer* mainSizer);
  void BuildFilter(wxBoxSizer* mainSizer);
  void BuildSentNotes(wxBoxSizer* mainSizer);

  // Widens the port lists to their longest names once the window is on
  // screen, where the theme has given them their real borders.
  void FitListsOnScreen(wxIdleEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnInputPort(wxCommandEvent& event);
  void OnOutputPort(wxCommandEvent& event);
  void OnTuning(wxCommandEvent& event);
  void OnMinLengthScroll(wxScrollEvent& event);
  void OnMinVelocityScroll(wxScrollEvent& event);
  void OnNotesSent(wxCommandEvent& event);

  wxComboBox* m_inputPort = nullptr;
  wxComboBox* m_outputPort = nullptr;
  wxChoice* m_midiSystem = nullptr;
  wxSlider* m_minLengthSlider = nullptr;
  wxSlider* m_minVelocitySlider = nullptr;
  wxTextCtrl* m_minLengthText = nullptr;
  wxTextCtrl* m_minVelocityText = nullptr;
  wxStatusBar* m_statusBar = nullptr;
  std::unique_ptr<Settings> m_config;
  wxString m_status[kStatusSlots];
  wxStaticText* m_sentNotes[kColumns][kStringCount] = {};
  MidiThread* m_thread = nullptr;
  PortRoute m_inputRoute{true};
  PortRoute m_outputRoute{false};

  wxDECLARE_EVENT_TABLE();
};
