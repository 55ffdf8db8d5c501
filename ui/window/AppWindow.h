#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ChordQueue.h"
#include "FrameTick.h"
#include "Guitar.h"
#include "IMidiCallback.h"
#include "LearnPanel.h"
#include "PanelHost.h"
#include "SentNotesPanel.h"
#include "SystemBackends.h"
#include "WindowIds.h"

class FilterPanel;
class GuitarModel;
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

// The engine's news, from its threads to the window's, each as a typed
// value or, for the chords and the string monitor, word that the values
// wait where the window reads them.
// Chord reports wait in the window's queue (AppWindow::OnChordSent), or the
// engine's string monitor has news: the window's frames start.
wxDECLARE_EVENT(EVT_FRAME_NEWS, wxThreadEvent);
// The port lists or the system changed: a MidiNews.
wxDECLARE_EVENT(EVT_MIDI_NEWS, wxThreadEvent);
// Incoming notes or outgoing messages were dropped: a DroppedNews.
wxDECLARE_EVENT(EVT_DROPPED, wxThreadEvent);
// While learning the guitar: notes were heard.
wxDECLARE_EVENT(EVT_NOTES_HEARD, wxThreadEvent);

// How many notes or messages the engine has dropped since it started, and
// the status slot that tells of them.
struct DroppedNews {
  int slot = 0;
  std::uint64_t total = 0;
};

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
  // its news to the GUI thread as an event. A chord waits in a queue that
  // the grid takes from on the window's next frame, and the string monitor
  // is looked at then too; only the first news while no frame is to come
  // wakes the window (FramePacer, FrameTick.h).
  void OnChordSent(const int frets[kStringCount]) override;
  // IMidiCallback, on the worker thread: the string monitor has news.
  void OnMonitorChanged() override;
  void OnNotesDropped(std::uint64_t total) override;
  void OnSendsDropped(std::uint64_t total) override;
  void OnMidiNews(const MidiNews& news) override;
  void OnNotesHeard() override;

  // The theme's font and colours for the window, asked of the toolkit once:
  // every paint asks for them, and the toolkit works them out by asking the
  // theme each time.
  wxVisualAttributes GetDefaultAttributes() const override;

  // For tests and tools: the engine while it runs, the status slots, the
  // sent notes grid and the text of its cells.
  MidiThread* Engine() const { return m_thread; }
  wxString Status(int slot) const { return wxString::FromUTF8(m_status[slot]); }
  SentNotesGrid* SentGrid() const { return m_sentNotes->Grid(); }
  wxString SentText(int column, int string) const { return SentGrid()->Text(column, string); }
  StringMonitorPanel* Monitor() const { return m_monitor; }
  LearnPanel* Learn() const { return m_learn; }
  // Whether a frame is to come: the grid and the monitor are still to look
  // at news.
  bool FrameDue() const { return m_pacer.Due(); }

 private:
  // PanelHost.
  void SetStatus(int slot, const wxString& text) override;
  // While saves work, what could not be read of the settings file at the
  // start (or when a save took edits made to it on disk) stays told, and so
  // do edits kept; a failed save is told until a save works again.
  // A failed save is told first, ahead of the ports' slots.
  void SettingSaved(bool saved) override;
  void FitContent() override;
  // The window grows for the learning step, and when the step ends goes
  // back to the size it had before, unless the player sized it meanwhile.
  void StepShown(bool shown) override;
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
  // Hands a count of losses to the GUI thread, for the status slot `slot`.
  void TellDropped(int slot, std::uint64_t total);
  void OnDroppedEvent(const DroppedNews& news);
  void StartLearning(wxCommandEvent& event);
  // Escape and Enter while learning the guitar; otherwise Escape closes.
  void OnCharHook(wxKeyEvent& event);
  // The engine's news for the grid and the monitor: word of it wakes the
  // window once; its frame takes it.
  void AnnounceFrameNews();
  void OnFrameNews();
  void OnFrame();
  bool TakeFrameNews();

  wxPanel* m_panel = nullptr;  // holds the panels, and moves the focus with Tab
  wxStatusBar* m_statusBar = nullptr;
  wxRect m_normalPlace;  // where the window is when it does not fill the screen
  mutable std::optional<wxVisualAttributes> m_attributes;
  // While the learning step shows: the size before it, and the size the
  // window grew to for it.
  std::optional<wxSize> m_beforeStep;
  wxSize m_grownForStep;
  std::unique_ptr<Settings> m_config;
  // The channels, tuning and strings' velocities, which the tuning panel,
  // the string monitor and the learning step share.
  std::unique_ptr<GuitarModel> m_guitar;
  std::string m_status[kStatusSlots];  // in UTF-8
  bool m_saveFailed = false;           // the last save failed: its slot is told first
  // The routing panel while the MIDI system's news may go to it, for the
  // system's threads (RoutingPanel::HandOver).
  std::atomic<RoutingPanel*> m_newsTo{nullptr};
  MidiBackendFactory& m_backends;
  MidiThread* m_thread = nullptr;
  RoutingPanel* m_routing = nullptr;
  TuningPanel* m_tuning = nullptr;
  StringMonitorPanel* m_monitor = nullptr;  // in the tuning's group, below its entries
  LearnPanel* m_learn = nullptr;            // below the monitor, while learning
  FilterPanel* m_filter = nullptr;
  SentNotesPanel* m_sentNotes = nullptr;
  // While Create shows why the engine could not start.
  wxMessageDialog* m_failureBox = nullptr;
  ChordQueue m_chords;  // from the worker to the grid
  // The frames while the guitar plays, and whether news from here on needs
  // to wake the window: not while the frames run (any thread sets it, the
  // GUI thread clears it).
  FramePacer m_pacer;
  wxTimer m_frameTimer;
  std::atomic<bool> m_frameNewsQueued{false};
};
