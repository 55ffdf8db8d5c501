#include "AppWindow.h"

#include <wx/accel.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#ifdef __WXGTK3__
#include <glib-object.h>
#endif

#include "AppIcon.h"
#include "FilterPanel.h"
#include "MidiThread.h"
#include "RoutingPanel.h"
#include "Settings.h"
#include "StatusLine.h"
#include "TuningPanel.h"

namespace {

const char kAppTitle[] = "Fretlane";

}  // namespace

#ifdef __WXGTK3__
// GTK's own headers are not needed for the one call made here.
extern "C" void gtk_widget_unrealize(GtkWidget* widget);

namespace {

// GTK destroys a top-level widget whose X window went away under it, behind
// the back of the window object that owns the widget. Taking the event here
// keeps the widgets alive, and closing the window as the close box does
// stops the engine and ends the program.
int OnWindowDestroyedOutside(GtkWidget* widget, void* /* GdkEvent */, AppWindow* window) {
  gtk_widget_unrealize(widget);
  window->CallAfter([window] { window->Close(true); });
  return 1;
}

}  // namespace
#endif
wxDEFINE_EVENT(EVT_SENT_NOTES, wxCommandEvent);
wxDEFINE_EVENT(EVT_MONITOR_NEWS, wxCommandEvent);
wxDEFINE_EVENT(EVT_PORTS_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_NOTES_DROPPED, wxCommandEvent);

// clang-format off
wxBEGIN_EVENT_TABLE(AppWindow, wxDialog)
  EVT_CLOSE(AppWindow::OnClose)
  EVT_COMMAND(AppWindow::ID_DIALOG, EVT_SENT_NOTES, AppWindow::OnNotesSent)
  EVT_COMMAND(AppWindow::ID_DIALOG, EVT_MONITOR_NEWS, AppWindow::OnMonitorNews)
  EVT_COMMAND(AppWindow::ID_DIALOG, EVT_PORTS_CHANGED, AppWindow::OnPortsChangedEvent)
  EVT_COMMAND(AppWindow::ID_DIALOG, EVT_NOTES_DROPPED, AppWindow::OnNotesDroppedEvent)
wxEND_EVENT_TABLE()
    // clang-format on

    AppWindow::AppWindow()
    : wxDialog(
          nullptr, ID_DIALOG,
          wxString::Format("%s - %d.%d", kAppTitle, FRETLANE_VERSION_MAJOR, FRETLANE_VERSION_MINOR),
          wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog") {}

AppWindow::~AppWindow() {
  // Normally the engine has been stopped by OnClose; a window destroyed
  // any other way must still not leave the worker posting to it.
  StopEngine();
}

bool AppWindow::Create() {
  SetIcons(LoadAppIcon());

  m_config = std::make_unique<Settings>();
  m_thread = new MidiThread(this);
  const bool midi = m_thread->InitMidi(RoutingPanel::StartupSystem(*m_config));
  if (!midi || !m_thread->Start()) {
    // One message, naming what failed.
    wxMessageBox(midi ? "Could not create MIDI thread" : "Could not initialize RtMidi", "Error",
                 wxOK | wxCENTRE);
    StopEngine();
    return false;
  }

  auto* mainSizer = new wxBoxSizer(wxVERTICAL);
  m_statusBar = new wxStatusBar(this, wxID_ANY, 0, "statusBar");

  m_routing = new RoutingPanel(this, m_thread->Ports(), *m_config, *this);
  mainSizer->Add(m_routing, 0, wxALIGN_CENTER_HORIZONTAL, 0);
  m_tuning = new TuningPanel(this, *m_thread, *m_config, *this);
  mainSizer->Add(m_tuning, 0, wxEXPAND, 0);
  m_filter = new FilterPanel(this, *m_thread, *m_config, *this);
  mainSizer->Add(m_filter, 0, wxEXPAND, 0);
  m_sentNotes = new SentNotesPanel(this);
  mainSizer->Add(m_sentNotes, 0, wxEXPAND, 0);

  SettingSaved(m_config->Error().empty());

  mainSizer->Add(m_statusBar, 0, wxEXPAND, 0);
  SetSizerAndFit(mainSizer);
#ifdef __WXGTK3__
  // A window destroyed from outside (by another X client, not through the
  // close box) must still end the program; the toolkit does not notice.
  g_signal_connect(GetHandle(), "destroy-event", G_CALLBACK(OnWindowDestroyedOutside), this);
#endif

  // Escape and Ctrl+Q close the window the way its close box does.
  wxAcceleratorEntry keys[] = {{wxACCEL_NORMAL, WXK_ESCAPE, wxID_CLOSE},
                               {wxACCEL_CTRL, 'Q', wxID_CLOSE}};
  SetAcceleratorTable(wxAcceleratorTable(WXSIZEOF(keys), keys));
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_CLOSE);
  return true;
}

void AppWindow::SetStatus(int slot, const wxString& text) {
  if (text == m_status[slot]) return;
  m_status[slot] = text;
  const wxString line = ComposeStatus(m_status, kStatusSlots);
  m_statusBar->SetStatusText(line);
  // A long port name may not fit the line: the whole text on hovering.
  m_statusBar->SetToolTip(line);
}

void AppWindow::SettingSaved(bool saved) {
  SetStatus(SLOT_SETTINGS,
            saved ? m_config->ReadNote() : "Settings could not be saved: " + m_config->Error());
}

void AppWindow::ContentGrew() { GetSizer()->SetSizeHints(this); }

void AppWindow::OnNotesSent(wxCommandEvent& event) {
  m_sentNotes->ShowChord(PackedChord{event.GetInt(), event.GetExtraLong()});
}

void AppWindow::OnChordSent(const int frets[kStringCount]) {
  const PackedChord chord = PackChord(frets);
  auto* event = new wxCommandEvent(EVT_SENT_NOTES, ID_DIALOG);
  event->SetInt(chord.value);
  event->SetExtraLong(chord.extra);
  wxQueueEvent(this, event);
}

void AppWindow::OnMonitorChanged() {
  // At most once per refresh of the monitor, however many notes come.
  wxQueueEvent(this, new wxCommandEvent(EVT_MONITOR_NEWS, ID_DIALOG));
}

void AppWindow::OnMonitorNews(wxCommandEvent&) {
  if (m_tuning) m_tuning->MonitorNews();
}

void AppWindow::OnPortsChanged() {
  wxQueueEvent(this, new wxCommandEvent(EVT_PORTS_CHANGED, ID_DIALOG));
}

void AppWindow::OnPortsChangedEvent(wxCommandEvent&) {
  if (m_routing) m_routing->PortsChanged();
}

void AppWindow::OnNotesDropped(std::uint64_t total) {
  auto* event = new wxCommandEvent(EVT_NOTES_DROPPED, ID_DIALOG);
  event->SetExtraLong(static_cast<long>(total));
  wxQueueEvent(this, event);
}

void AppWindow::OnNotesDroppedEvent(wxCommandEvent& event) {
  SetStatus(SLOT_NOTES_DROPPED, NotesDroppedText(event.GetExtraLong()));
}

void AppWindow::StopEngine() {
  if (m_routing) m_routing->ForgetPorts();
  if (m_tuning) m_tuning->ForgetEngine();
  if (m_filter) m_filter->ForgetEngine();
  if (!m_thread) return;
  m_thread->Stop();  // the worker has returned and both ports are closed
  delete m_thread;
  m_thread = nullptr;
}

void AppWindow::OnClose(wxCloseEvent&) {
  StopEngine();
  Destroy();
}
