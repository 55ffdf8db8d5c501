#include "AppWindow.h"

#include <wx/aboutdlg.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/generic/aboutdlgg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "AboutInfo.h"
#include "AppIcon.h"
#include "Clock.h"
#include "FilterPanel.h"
#include "GridColumns.h"
#include "GuitarModel.h"
#include "MidiThread.h"
#include "RoutingPanel.h"
#include "Settings.h"
#include "StartupSystem.h"
#include "StatusLine.h"
#include "StringMonitorPanel.h"
#include "ToolkitWindow.h"
#include "TuningPanel.h"
#include "WindowPlace.h"

namespace {

const char kAppTitle[] = "Fretlane";

// The window's place in the toolkit's rectangles and in the plain ones the
// place is decided in.
PlaceRect ToPlaceRect(const wxRect& r) { return PlaceRect{r.x, r.y, r.width, r.height}; }
wxRect ToWxRect(const PlaceRect& r) { return wxRect(r.x, r.y, r.width, r.height); }

}  // namespace

wxDEFINE_EVENT(EVT_FRAME_NEWS, wxThreadEvent);
wxDEFINE_EVENT(EVT_MIDI_NEWS, wxThreadEvent);
wxDEFINE_EVENT(EVT_DROPPED, wxThreadEvent);
wxDEFINE_EVENT(EVT_NOTES_HEARD, wxThreadEvent);

AppWindow::AppWindow(MidiBackendFactory& backends)
    : wxFrame(nullptr, ID_FRAME,
              wxString::Format("%s - %d.%d", kAppTitle, FRETLANE_VERSION_MAJOR,
                               FRETLANE_VERSION_MINOR)),
      m_backends(backends) {
  Bind(wxEVT_CLOSE_WINDOW, &AppWindow::OnClose, this);
  // The engine's news.
  Bind(EVT_FRAME_NEWS, [this](wxThreadEvent&) { OnFrameNews(); });
  m_frameTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnFrame(); });
  Bind(EVT_MIDI_NEWS, [this](wxThreadEvent& event) {
    if (m_routing) m_routing->News(event.GetPayload<MidiNews>());
  });
  Bind(EVT_DROPPED,
       [this](wxThreadEvent& event) { OnDroppedEvent(event.GetPayload<DroppedNews>()); });
  Bind(EVT_NOTES_HEARD, [this](wxThreadEvent&) {
    if (LearnPanel* learn = Learn()) learn->NotesHeard();
  });
}

AppWindow::~AppWindow() {
  // Normally the engine has been stopped by OnClose; a window destroyed
  // any other way must still not leave the worker posting to it.
  StopEngine();
}

bool AppWindow::Create() {
  SetIcons(LoadAppIcon());
  // After every event the toolkit offers each window an idle event and an
  // update of its menus and controls' states: while the guitar plays, that
  // is a walk over every control several times a frame. Only a window that
  // asks for them gets them (the routing panel, once); no control's state
  // follows an update event.
  wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);

  m_config = std::make_unique<Settings>();
  m_thread = new MidiThread(this, m_backends);
  const MidiSystemKind system = StartupSystem(*m_config);
  const bool midi = m_thread->InitMidi(system);
  if (!midi || !m_thread->Start()) {
    const int cause = midi ? m_thread->StartFailure() : m_thread->Ports().Failure();
    // The engine goes first: a stop that comes while the box shows finds
    // nothing of it.
    StopEngine();
    // One message, naming what failed, and under it what the system said.
    wxMessageDialog box(nullptr,
                        midi ? "Could not create MIDI thread" : "Could not initialize RtMidi",
                        "Error", wxOK | wxCENTRE);
    if (cause != 0) box.SetExtendedMessage(wxString::FromUTF8(std::strerror(cause)));
    m_failureBox = &box;
    box.ShowModal();
    m_failureBox = nullptr;
    return false;
  }

  auto* fileMenu = new wxMenu;
  fileMenu->Append(wxID_EXIT, "&Quit\tCtrl+Q", "Close the window and end the program");
  auto* guitarMenu = new wxMenu;
  guitarMenu->Append(ID_LEARN, wxString::FromUTF8("&Learn the Guitar\u2026\tCtrl+L"),
                     "Set the channels, the tuning and each string's sensitivity from a few "
                     "plucks");
  auto* helpMenu = new wxMenu;
  helpMenu->Append(wxID_ABOUT, "&About Fretlane\tF1",
                   "The version, the licence and where the settings are kept");
  auto* menuBar = new wxMenuBar;
  menuBar->Append(fileMenu, "&File");
  menuBar->Append(guitarMenu, "&Guitar");
  menuBar->Append(helpMenu, "&Help");
  SetMenuBar(menuBar);

  // The whole message, or its beginning and an ellipsis; the tooltip lists
  // them all, and so does a click.
  m_statusBar = new wxStatusBar(
      this, wxID_ANY, wxSTB_SIZEGRIP | wxSTB_ELLIPSIZE_END | wxFULL_REPAINT_ON_RESIZE, "statusBar");
  SetStatusBar(m_statusBar);
  m_statusBar->Bind(wxEVT_LEFT_UP, &AppWindow::ShowAllMessages, this);

  m_panel = new wxPanel(this);
  auto* mainSizer = new wxBoxSizer(wxVERTICAL);
  m_routing = new RoutingPanel(m_panel, m_thread->Ports(), system, *m_config, *this);
  m_newsTo = m_routing;
  // The port lists share the window's width.
  mainSizer->Add(m_routing, 0, wxEXPAND, 0);
  m_guitar = std::make_unique<GuitarModel>(*m_thread, *m_config,
                                           [this](bool saved) { SettingSaved(saved); });
  m_tuning = new TuningPanel(m_panel, *m_guitar, *this);
  // In the tuning's group, in the columns of its entries: the string
  // monitor, and learning below it while it runs.
  m_monitor = new StringMonitorPanel(m_tuning->Group(), *m_thread, *m_guitar, *this);
  m_learn = new LearnPanel(m_tuning->Group(), *this, *m_guitar, *this);
  const wxArrayInt columns = WiderColumns(
      WiderColumns(m_tuning->ColumnWidths(), m_monitor->ColumnWidths()), m_learn->ColumnWidths());
  m_tuning->WidenColumns(columns);
  m_monitor->WidenColumns(columns);
  m_learn->WidenColumns(columns);
  m_tuning->AddBelow(m_monitor);
  m_tuning->AddBelow(m_learn);
  mainSizer->Add(m_tuning, 0, wxEXPAND, 0);
  m_filter = new FilterPanel(m_panel, *m_thread, *m_config, *this);
  mainSizer->Add(m_filter, 0, wxEXPAND, 0);
  // The grid takes what the window gives beyond its content.
  m_sentNotes = new SentNotesPanel(
      m_panel, [this](const std::function<void(const SentChord&)>& take) { m_chords.Take(take); });
  mainSizer->Add(m_sentNotes, 1, wxEXPAND, 0);
  // The groups' frames clear of the window's edges and of each other.
  for (wxSizerItem* item : mainSizer->GetChildren()) {
    item->SetFlag(item->GetFlag() | wxLEFT | wxRIGHT | wxTOP);
    item->SetBorder(wxSizerFlags::GetDefaultBorder());
  }
  mainSizer->GetChildren().back()->SetFlag(mainSizer->GetChildren().back()->GetFlag() | wxBOTTOM);

  SettingSaved(m_config->Error().empty());

  m_panel->SetSizer(mainSizer);
  auto* frameSizer = new wxBoxSizer(wxVERTICAL);
  frameSizer->Add(m_panel, 1, wxEXPAND);
  SetSizerAndFit(frameSizer);
  RestorePlace();
  Bind(wxEVT_SIZE, &AppWindow::FollowNormalPlace, this);
  Bind(wxEVT_MOVE, &AppWindow::FollowNormalPlace, this);
  CloseWhenDestroyedOutside(this);

  // Looked at before any control sees the key.
  Bind(wxEVT_CHAR_HOOK, &AppWindow::OnCharHook, this);
  Bind(wxEVT_MENU, &AppWindow::StartLearning, this, ID_LEARN);
  Bind(wxEVT_BUTTON, &AppWindow::StartLearning, this, ID_LEARN);
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
  Bind(wxEVT_MENU, &AppWindow::OnAbout, this, wxID_ABOUT);
  return true;
}

wxVisualAttributes AppWindow::GetDefaultAttributes() const {
  if (!m_attributes) m_attributes = wxFrame::GetDefaultAttributes();
  return *m_attributes;
}

void AppWindow::OnCharHook(wxKeyEvent& event) {
  LearnPanel* learn = Learn();
  const bool learning = learn && learn->Learning();
  const int key = event.GetKeyCode();
  if (event.GetModifiers() == wxMOD_NONE) {
    // Escape, like Ctrl+Q and the close box, closes the window; while
    // learning it cancels learning.
    if (key == WXK_ESCAPE) {
      if (learning) {
        learn->Cancel();
      } else {
        Close();
      }
      return;
    }
    // Enter ends learning, but on a button it presses that button.
    if (learning && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) &&
        !dynamic_cast<wxButton*>(FindFocus())) {
      learn->Done();
      return;
    }
  }
  event.Skip();
}

void AppWindow::StartLearning(wxCommandEvent&) {
  if (LearnPanel* learn = Learn()) learn->Start();
}

void AppWindow::SetLearning(bool on) {
  if (m_thread) m_thread->SetLearning(on);
}

void AppWindow::TakeHeardNotes(const std::function<void(const HeardNote&)>& take) {
  if (m_thread) m_thread->TakeHeardNotes(take);
}

bool AppWindow::InputOpen() {
  return m_thread && !m_thread->Ports().OpenName(Direction::Input).empty();
}

void AppWindow::OnNotesHeard() {
  // At most once until the window has taken the notes, however many come.
  wxQueueEvent(this, new wxThreadEvent(EVT_NOTES_HEARD));
}

int AppWindow::StatusFirst() const { return m_saveFailed ? int(SLOT_SETTINGS) : -1; }

void AppWindow::SetStatus(int slot, const wxString& text) {
  const std::string utf8 = text.utf8_string();
  if (utf8 == m_status[slot]) return;
  m_status[slot] = utf8;
  ShowStatus();
}

void AppWindow::ShowStatus() {
  m_statusBar->SetStatusText(
      wxString::FromUTF8(ComposeStatus(m_status, kStatusSlots, StatusFirst())));
  // The line shows the first message (cut with an ellipsis when it is too
  // long); hovering shows every message whole, and so does a click.
  const wxString details = wxString::FromUTF8(StatusDetails(m_status, kStatusSlots, StatusFirst()));
  if (details.empty()) {
    m_statusBar->UnsetToolTip();
  } else {
    m_statusBar->SetToolTip(details);
  }
}

void AppWindow::ShowAllMessages(wxMouseEvent& event) {
  event.Skip();
  const wxString details = wxString::FromUTF8(StatusDetails(m_status, kStatusSlots, StatusFirst()));
  if (details.empty()) return;
  wxMessageBox(details, "Fretlane messages", wxOK | wxICON_INFORMATION, this);
}

void AppWindow::SettingSaved(bool saved) {
  // A setting that cannot be saved is lost at the next start, which matters
  // more than any port waited for: it is told ahead of the ports.
  // (Its text says whether it failed, so a change of order is a change of
  // text.)
  m_saveFailed = !saved;
  SetStatus(SLOT_SETTINGS,
            wxString::FromUTF8(SettingsStatusText(saved, m_config->Error(), m_config->ReadNote(),
                                                  m_config->EditNote())));
}

void AppWindow::FitContent() {
  GrowToContent();
  // A panel shown or hidden inside (learning the guitar) changes no size
  // the toolkit would lay out again for.
  if (!m_panel) return;
  m_panel->Layout();
  // Windows draws a group moved by a layout, but not what it holds: every
  // control is drawn again.
  m_panel->Refresh();
}

void AppWindow::StepShown(bool shown) {
  const bool filling = IsMaximized() || IsFullScreen() || IsIconized();
  if (shown) {
    m_beforeStep.reset();
    if (!filling) m_beforeStep = GetSize();
    FitContent();
    m_grownForStep = GetSize();
    return;
  }
  FitContent();
  const std::optional<wxSize> before = std::exchange(m_beforeStep, std::nullopt);
  if (!before || filling || GetSize() != m_grownForStep) return;
  SetSize(*before);
  Layout();
  m_normalPlace = GetRect();
}

int AppWindow::ContentRoom() const {
  const int display = wxDisplay::GetFromWindow(this);
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
  // The window's frame, and the panels' borders on either side.
  const int frame = GetSize().x - GetClientSize().x;
  return area.width - frame - 2 * wxSizerFlags::GetDefaultBorder();
}

void AppWindow::GrowToContent() {
  const wxSize needed = ClientToWindowSize(GetSizer()->CalcMin());
  SetMinSize(needed);
  const wxSize now = GetSize();
  if (now.x < needed.x || now.y < needed.y) {
    SetSize(wxSize(std::max(now.x, needed.x), std::max(now.y, needed.y)));
  }
  Layout();
}

void AppWindow::RestorePlace() {
  m_normalPlace = GetRect();
  std::string storedText;
  if (!m_config->Read(kPlaceKey, &storedText)) return;
  const std::optional<WindowPlace> stored = ParseWindowPlace(storedText);
  if (!stored) return;
  std::vector<PlaceRect> screens;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    const PlaceRect area = ToPlaceRect(wxDisplay(i).GetClientArea());
    // The primary first: a window on no screen there is now goes there.
    if (wxDisplay(i).IsPrimary()) {
      screens.insert(screens.begin(), area);
    } else {
      screens.push_back(area);
    }
  }
  const wxSize least = GetMinSize();
  SetSize(ToWxRect(PlaceOnScreens(stored->normal, screens, PlaceSize{least.x, least.y})));
  m_normalPlace = GetRect();
  // Asked before the window shows: it opens maximised, and comes back to
  // the place above when the player restores it.
  if (stored->maximized) Maximize();
}

void AppWindow::FollowNormalPlace(wxEvent& event) {
  event.Skip();
  if (!IsMaximized() && !IsFullScreen() && !IsIconized()) m_normalPlace = GetRect();
}

void AppWindow::OnAbout(wxCommandEvent&) {
  // The toolkit's own box: modeless, like the desktop's about boxes.
  const AboutText about = AboutInfo(Settings::FilePath());
  wxAboutDialogInfo info;
  info.SetName(wxString::FromUTF8(about.name));
  info.SetVersion(wxString::FromUTF8(about.version));
  info.SetDescription(wxString::FromUTF8(about.description));
  info.SetCopyright(wxString::FromUTF8(about.copyright));
  info.SetLicence(wxString::FromUTF8(about.licence));
  wxGenericAboutBox(info, this);
}

void AppWindow::OnChordSent(const int frets[kStringCount]) {
  if (m_chords.Put(SentChord::Of(frets))) AnnounceFrameNews();
}

void AppWindow::OnMonitorChanged() {
  // At most once per look of the monitor, however many notes come.
  AnnounceFrameNews();
}

void AppWindow::AnnounceFrameNews() {
  if (!m_frameNewsQueued.exchange(true, std::memory_order_acq_rel))
    wxQueueEvent(this, new wxThreadEvent(EVT_FRAME_NEWS));
}

void AppWindow::OnFrameNews() {
  if (const int ms = m_pacer.News(EngineClock())) m_frameTimer.StartOnce(ms);
}

bool AppWindow::TakeFrameNews() {
  bool changed = false;
  if (m_sentNotes) changed = m_sentNotes->TakeNews();
  if (m_monitor) changed = m_monitor->Look() || changed;
  return changed;
}

void AppWindow::OnFrame() {
  bool changed = TakeFrameNews();
  if (!changed) {
    // The frames end: news from here on wakes the window again, and what
    // came before that word could be given is taken now.
    m_frameNewsQueued.exchange(false, std::memory_order_acq_rel);
    changed = TakeFrameNews();
    if (changed) m_frameNewsQueued.store(true, std::memory_order_release);
  }
  if (const int ms = m_pacer.Framed(EngineClock(), changed)) m_frameTimer.StartOnce(ms);
}

void AppWindow::OnMidiNews(const MidiNews& news) {
  // News from before the routing looked at the lists first, or after the
  // engine began to stop, has nothing to change; and news the routing
  // waits for already would only wake the window.
  RoutingPanel* routing = m_newsTo.load();
  if (!routing || !routing->HandOver(news)) return;
  auto* event = new wxThreadEvent(EVT_MIDI_NEWS);
  event->SetPayload(news);
  wxQueueEvent(this, event);
}

void AppWindow::OnNotesDropped(std::uint64_t total) { TellDropped(SLOT_NOTES_DROPPED, total); }

void AppWindow::OnSendsDropped(std::uint64_t total) { TellDropped(SLOT_SENDS_DROPPED, total); }

void AppWindow::TellDropped(int slot, std::uint64_t total) {
  auto* event = new wxThreadEvent(EVT_DROPPED);
  event->SetPayload(DroppedNews{slot, total});
  wxQueueEvent(this, event);
}

void AppWindow::OnDroppedEvent(const DroppedNews& news) {
  const long total = static_cast<long>(news.total);
  if (news.slot == SLOT_SENDS_DROPPED) {
    SetStatus(SLOT_SENDS_DROPPED, wxString::FromUTF8(SendsDroppedText(total)));
  } else {
    SetStatus(SLOT_NOTES_DROPPED, wxString::FromUTF8(NotesDroppedText(total)));
  }
}

void AppWindow::StopEngine() {
  m_newsTo = nullptr;
  if (m_routing) m_routing->ForgetPorts();
  // Learning that runs is cancelled while the engine is still there.
  if (m_learn) m_learn->ForgetEngine();
  if (m_guitar) m_guitar->ForgetEngine();
  if (m_monitor) m_monitor->ForgetEngine();
  if (m_filter) m_filter->ForgetEngine();
  m_frameTimer.Stop();
  if (!m_thread) return;
  m_thread->Stop();  // the worker has returned and both ports are closed
  delete m_thread;
  m_thread = nullptr;
}

void AppWindow::OnClose(wxCloseEvent&) {
  // Asked to close while start-up tells why it failed (a stop signal): the
  // box ends as its OK button ends it, and so does the start.
  if (m_failureBox) {
    EndMessageBox(*m_failureBox);
    return;
  }
  // Learning that was not done leaves nothing half set: as Cancel.
  if (LearnPanel* learn = Learn()) learn->Cancel();
  // Where the window was, to open there next time; a minimised window keeps
  // the place it will come back to, a maximised one the place it had before.
  if (m_config) {
    const WindowPlace place = PlaceToRemember(ToPlaceRect(GetRect()), ToPlaceRect(m_normalPlace),
                                              IsMaximized(), IsFullScreen());
    SettingSaved(m_config->Write(kPlaceKey, FormatWindowPlace(place)));
  }
  StopEngine();
  Destroy();
}
