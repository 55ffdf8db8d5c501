#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>

#include "Guitar.h"

class EngineSettings;
class PanelHost;
class Settings;
class wxChoice;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

// Guitar tuning: one note name per open string, a choice of common
// tunings, the channel of string 1, each string's own minimum velocity and
// a monitor of the last note on each string with what became of it. A name
// the engine can use goes to it and to the store; an unknown one is told in
// the status line.
class TuningPanel : public wxPanel {
 public:
  TuningPanel(wxWindow* parent, EngineSettings& engine, Settings& settings, PanelHost& host);

  // From now on the controls no longer reach the engine: it is about to end.
  void ForgetEngine();

  // The engine's monitor has news: shown within one refresh. Nothing runs
  // while nothing is played.
  void MonitorNews();
  // Whether the monitor has nothing running: no refresh and no light lit.
  bool MonitorAsleep() const { return !m_refresh.IsRunning() && !m_lightTimer.IsRunning(); }

  // The monitor's refresh period and how long a light stays lit.
  static constexpr int kRefreshMs = 33;
  static constexpr int kLightMs = 150;

 private:
  using Clock = std::chrono::steady_clock;

  void OnTuning(wxCommandEvent& event);
  void OnPreset(wxCommandEvent& event);
  void OnFirstChannel(wxSpinEvent& event);
  void OnStringVelocity(wxCommandEvent& event);
  void OnRefresh(wxTimerEvent& event);
  void OnLights(wxTimerEvent& event);
  // Selects the preset the entries match, or "Custom".
  void ShowPreset();
  // The status slot of the strings: a string tuned too high first, then
  // notes on channels that are not strings.
  void ShowStringsStatus();
  void SetLight(int string, bool lit);

  EngineSettings* m_engine;
  Settings& m_settings;
  PanelHost& m_host;
  wxTextCtrl* m_entries[kStringCount] = {};
  wxTextCtrl* m_velocities[kStringCount] = {};
  wxStaticText* m_lights[kStringCount] = {};
  wxStaticText* m_lastNotes[kStringCount] = {};
  wxChoice* m_preset = nullptr;
  wxSpinCtrl* m_firstChannel = nullptr;
  bool m_built = false;

  // The monitor as last shown.
  std::uint32_t m_shownSerial[kStringCount] = {};
  int m_shownFate[kStringCount] = {};
  bool m_lit[kStringCount] = {};
  Clock::time_point m_litAt[kStringCount];
  wxString m_octaveMessages[kStringCount];
  std::uint32_t m_offStringSerial = 0;
  wxString m_offStringMessage;
  wxTimer m_refresh;
  wxTimer m_lightTimer;
};
