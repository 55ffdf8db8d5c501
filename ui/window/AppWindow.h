#pragma once

#include <wx/frame.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "Guitar.h"
#include "IMidiCallback.h"
#include "LearnPanel.h"
#include "PanelHost.h"
#include "SentNotesPanel.h"
#include "SystemBackends.h"
#include "WindowIds.h"

class FilterPanel;
class MidiThread;
class RoutingPanel;
class Settings;
class StringMonitorPanel;
class TuningPanel;
class wxMessageDialog;
class wxMouseEvent;
class wxPanel;
class wxStaticText;
class wxStatusBar;

// Carries a chord report from the worker thread to the window.
wxDECLARE_EVENT(EVT_SENT_NOTES, wxCommandEvent);
// Tells the window that the engine's string monitor has news.
wxDECLARE_EVENT(EVT_MONITOR_NEWS, wxCommandEvent);
// Word from the MIDI system's threads that the port lists or the system
// changed.
wxDECLARE_EVENT(EVT_PORTS_CHANGED, wxCommandEvent);
// From the worker: incoming notes or outgoing messages were dropped; the
// event's int is the status slot that tells of them, its extra long the
// total.
wxDECLARE_EVENT(EVT_DROPPED, wxCommandEvent);
// From the worker, while learning the guitar: notes were heard.
wxDECLARE_EVENT(EVT_NOTES_HEARD, wxCommandEvent);

// The one window: MIDI routing, guitar tuning with the string monitor, note
// filter, sent notes (a panel each) and the status line. It owns the engine
// and the settings store, and hands each panel what it needs of them. An
// ordinary top-level window a player keeps beside a game: it can be
// minimised, the grid grows with it, and it opens where it was last closed.
class AppWindow : public wxFrame,
                  public IMidiCallback,
                  public WindowIds,
                  private PanelHost,
                  private LearnSource {
 public:
  static constexpr int kColumns = SentNotesPanel::kColumns;

  // The engine's ports are the factory's: the machine's MIDI systems by
  // default, a test's own where the wire adds nothing.
  explicit AppWindow(MidiBackendFactory& backends = SystemBackends());
  ~AppWindow() override;

  // Builds the window and starts the engine; false when the engine cannot
  // start (the user has been told why).
  bool Create();

  // IMidiCallback, on the worker thread and the MIDI system's: each hands
  // its news to the GUI thread as an event.
  void OnChordSent(const int frets[kStringCount]) override;
  // IMidiCallback, on the worker thread: the string monitor has news.
  void OnMonitorChanged() override;
  void OnNotesDropped(std::uint64_t total) override;
  void OnSendsDropped(std::uint64_t total) override;
  void OnMidiNews(const MidiNews& news) override;
  void OnNotesHeard() override;

  // For tests and tools: the engine while it runs, the status slots, the
  // cells of the sent notes grid.
  MidiThread* Engine() const { return m_thread; }
  const wxString& Status(int slot) const { return m_status[slot]; }
  wxStaticText* Cell(int column, int string) const { return m_sentNotes->Cell(column, string); }
  StringMonitorPanel* Monitor() const { return m_monitor; }
  LearnPanel* Learn() const;

 private:
  // PanelHost.
  void SetStatus(int slot, const wxString& text) override;
  // While saves work, what could not be read of the settings file at the
  // start (or when a save took edits made to it on disk) stays told, and so
  // do edits kept; a failed save is told until a save works again.
  // A failed save is told first, ahead of the ports' slots.
  void SettingSaved(bool saved) override;
  void ContentGrew() override;
  void LookingAtPorts() override;
  int ContentRoom() const override;
  // LearnSource.
  void SetLearning(bool on) override;
  void TakeHeardNotes(const std::function<void(const HeardNote&)>& take) override;
  bool InputOpen() override;

  // The settings key of the window's place and size.
  static constexpr char kPlaceKey[] = "WindowPlace";

  // Lets the window grow to fit what its content now needs, without
  // undoing what the player made of its size.
  void GrowToContent();
  // Puts the window where it was last closed, on a screen there is now,
  // maximised if it was.
  void RestorePlace();
  // Follows the place the window has while it is neither maximised, full
  // screen nor minimised.
  void FollowNormalPlace(wxEvent& event);
  // Shows the slots on the status line and in its tooltip.
  void ShowStatus();
  // The slot told ahead of the others (a failed save), or -1.
  int StatusFirst() const;
  // Lists every message in a box (a click on the status line).
  void ShowAllMessages(wxMouseEvent& event);
  void OnAbout(wxCommandEvent& event);

  // Asks the engine to stop and waits until it has ended.
  void StopEngine();
  void OnClose(wxCloseEvent& event);
  void OnNotesSent(wxCommandEvent& event);
  void OnMonitorNews(wxCommandEvent& event);
  void OnMidiNewsEvent(wxCommandEvent& event);
  // Hands a count of losses to the GUI thread, for the status slot `slot`.
  void TellDropped(int slot, std::uint64_t total);
  void OnDroppedEvent(wxCommandEvent& event);
  void OnNotesHeardEvent(wxCommandEvent& event);
  void StartLearning(wxCommandEvent& event);
  // Escape and Enter while learning the guitar; otherwise Escape closes.
  void OnCharHook(wxKeyEvent& event);

  wxPanel* m_panel = nullptr;  // holds the panels, and moves the focus with Tab
  wxStatusBar* m_statusBar = nullptr;
  wxRect m_normalPlace;  // where the window is when it does not fill the screen
  std::unique_ptr<Settings> m_config;
  wxString m_status[kStatusSlots];
  bool m_saveFailed = false;  // the last save failed: its slot is told first
  // Whether word that the ports changed waits for the routing panel's next
  // look at the lists.
  std::atomic<bool> m_portsNewsQueued{false};
  MidiBackendFactory& m_backends;
  MidiThread* m_thread = nullptr;
  RoutingPanel* m_routing = nullptr;
  TuningPanel* m_tuning = nullptr;
  StringMonitorPanel* m_monitor = nullptr;  // in the tuning's group, below its entries
  FilterPanel* m_filter = nullptr;
  SentNotesPanel* m_sentNotes = nullptr;
  // While Create shows why the engine could not start.
  wxMessageDialog* m_failureBox = nullptr;

  wxDECLARE_EVENT_TABLE();
};
