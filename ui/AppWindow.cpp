#include "AppWindow.h"

#include <wx/accel.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#ifdef __WXGTK3__
#include <glib-object.h>
#endif

#include "AppIcon.h"
#include "ContentSize.h"
#include "MidiThread.h"
#include "Settings.h"
#include "StatusLine.h"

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
wxDEFINE_EVENT(EVT_PORTS_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_NOTES_DROPPED, wxCommandEvent);

// clang-format off
wxBEGIN_EVENT_TABLE(AppWindow, wxDialog)
  EVT_CLOSE(AppWindow::OnClose)
  EVT_COMMAND_SCROLL(AppWindow::ID_MIN_LENGTH, AppWindow::OnMinLengthScroll)
  EVT_COMMAND_SCROLL(AppWindow::ID_MIN_VELOCITY, AppWindow::OnMinVelocityScroll)
  EVT_COMBOBOX(AppWindow::ID_INPUT_PORT, AppWindow::OnInputPort)
  EVT_COMBOBOX(AppWindow::ID_OUTPUT_PORT, AppWindow::OnOutputPort)
  EVT_CHOICE(AppWindow::ID_MIDI_SYSTEM, AppWindow::OnMidiSystem)
  EVT_COMMAND_RANGE(AppWindow::ID_TUNING_FIRST, AppWindow::ID_TUNING_LAST, wxEVT_TEXT,
                    AppWindow::OnTuning)
  EVT_COMMAND(AppWindow::ID_DIALOG, EVT_SENT_NOTES, AppWindow::OnNotesSent)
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
  const bool midi = m_thread->InitMidi(StartupSystem());
  if (!midi || !m_thread->Start()) {
    // One message, naming what failed.
    wxMessageBox(midi ? "Could not create MIDI thread" : "Could not initialize RtMidi", "Error",
                 wxOK | wxCENTRE);
    StopEngine();
    return false;
  }

  auto* mainSizer = new wxBoxSizer(wxVERTICAL);
  m_statusBar = new wxStatusBar(this, wxID_ANY, 0, "statusBar");

  BuildRouting(mainSizer);
  BuildTuning(mainSizer);
  BuildFilter(mainSizer);
  BuildSentNotes(mainSizer);

  ShowSaved(m_config->Error().empty());

  mainSizer->Add(m_statusBar, 0, wxEXPAND, 0);
  SetSizerAndFit(mainSizer);
  Bind(wxEVT_IDLE, &AppWindow::FitListsOnScreen, this);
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

void AppWindow::FitListsOnScreen(wxIdleEvent& event) {
  event.Skip();
  if (!IsShownOnScreen()) return;
  Unbind(wxEVT_IDLE, &AppWindow::FitListsOnScreen, this);
  for (wxComboBox* list : {m_inputPort, m_outputPort}) {
    list->SetMinSize(SizeForText(list, wxEmptyString));
  }
  GetSizer()->SetSizeHints(this);
}

void AppWindow::UpdateStatus() {
  const wxString line = ComposeStatus(m_status, kStatusSlots);
  m_statusBar->SetStatusText(line);
  // A long port name may not fit the line: the whole text on hovering.
  m_statusBar->SetToolTip(line);
}

void AppWindow::SaveSetting(const wxString& key, const wxString& value) {
  ShowSaved(m_config->Write(key, value));
}

void AppWindow::SaveSetting(const wxString& key, long value) {
  ShowSaved(m_config->Write(key, value));
}

void AppWindow::ShowSaved(bool saved) {
  // While saves work, what could not be read at the start stays told.
  const wxString status =
      saved ? m_config->ReadNote() : "Settings could not be saved: " + m_config->Error();
  if (status == m_status[SLOT_SETTINGS]) return;
  m_status[SLOT_SETTINGS] = status;
  UpdateStatus();
}

void AppWindow::StopEngine() {
  if (!m_thread) return;
  m_thread->Stop();  // the worker has returned and both ports are closed
  delete m_thread;
  m_thread = nullptr;
}

void AppWindow::OnClose(wxCloseEvent&) {
  StopEngine();
  Destroy();
}
