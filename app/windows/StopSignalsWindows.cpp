// The stop requests on Windows: the session ending (the user signs out, or
// Windows shuts down or restarts), and Ctrl+C, Ctrl+Break or closing the
// console of a copy started from one.
#include <windows.h>
#include <wx/app.h>

#include <mutex>
#include <utility>

#include "StopSignals.h"

namespace {

// The console's requests come on a thread of their own, which the system
// starts; they reach the window's thread through the event loop.
std::mutex g_consoleMutex;
std::function<void()>* g_consoleStop = nullptr;

BOOL WINAPI OnConsoleRequest(DWORD request) {
  switch (request) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      break;
    default:
      // Signing out and shutting down come to the window as well, where
      // they are answered.
      return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_consoleMutex);
  if (!g_consoleStop || !wxTheApp) return FALSE;
  wxTheApp->CallAfter(*g_consoleStop);
  return TRUE;
}

}  // namespace

struct StopSignals::System {
  std::function<void()> stop;
  bool caught = false;

  // Windows asks whether the session may end: it may, and the window stays
  // as it is until it does end (another program may still say no).
  void OnQueryEndSession(wxCloseEvent& event) { event.Veto(false); }

  // The session ends: the process ends when this returns, so the window is
  // closed now, as the close box closes it, before the toolkit's own
  // ending runs.
  void OnEndSession(wxCloseEvent& event) {
    stop();
    wxTheApp->ProcessPendingEvents();
    event.Skip();
  }
};

// Caught with the window's here: a console's request that comes before
// the toolkit runs ends the program as the system's default does.
void StopSignals::CatchEarly() {}

void StopSignals::OpenWay() {}

bool StopSignals::Requested() { return false; }

StopSignals::StopSignals(std::function<void()> stop) : m_system(std::make_unique<System>()) {
  m_system->stop = std::move(stop);
  if (!wxTheApp) return;
  wxTheApp->Bind(wxEVT_QUERY_END_SESSION, &System::OnQueryEndSession, m_system.get());
  wxTheApp->Bind(wxEVT_END_SESSION, &System::OnEndSession, m_system.get());
  {
    std::lock_guard<std::mutex> lock(g_consoleMutex);
    g_consoleStop = &m_system->stop;
  }
  SetConsoleCtrlHandler(OnConsoleRequest, TRUE);
  m_system->caught = true;
}

StopSignals::~StopSignals() {
  if (!m_system->caught) return;
  SetConsoleCtrlHandler(OnConsoleRequest, FALSE);
  {
    // A request being handled now has queued its call, or will find none.
    std::lock_guard<std::mutex> lock(g_consoleMutex);
    g_consoleStop = nullptr;
  }
  if (wxTheApp) {
    wxTheApp->Unbind(wxEVT_QUERY_END_SESSION, &System::OnQueryEndSession, m_system.get());
    wxTheApp->Unbind(wxEVT_END_SESSION, &System::OnEndSession, m_system.get());
  }
}

bool StopSignals::Caught() const { return m_system->caught; }
