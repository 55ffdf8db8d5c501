#pragma once

#include <wx/panel.h>

#include "Guitar.h"

class EngineSettings;
class PanelHost;
class Settings;
class StringMonitorPanel;
class wxChoice;
class wxSpinCtrl;
class wxSpinEvent;
class wxTextCtrl;

// Guitar tuning: one note name per open string, a choice of common
// tunings, the channel of string 1 and each string's own minimum velocity,
// with the string monitor in their columns below them. A name the engine
// can use goes to it and to the store; an unknown one is told in the status
// line.
class TuningPanel : public wxPanel {
 public:
  TuningPanel(wxWindow* parent, EngineSettings& engine, Settings& settings, PanelHost& host);

  // From now on the controls no longer reach the engine: it is about to end.
  void ForgetEngine();

  // The string monitor under the entries: a panel of its own, which the
  // window tells of the engine's news.
  StringMonitorPanel* Monitor() const { return m_monitor; }

 private:
  void OnTuning(wxCommandEvent& event);
  void OnPreset(wxCommandEvent& event);
  void OnFirstChannel(wxSpinEvent& event);
  void OnStringVelocity(wxCommandEvent& event);
  // Selects the preset the entries match, or "Custom".
  void ShowPreset();

  EngineSettings* m_engine;
  Settings& m_settings;
  PanelHost& m_host;
  wxTextCtrl* m_entries[kStringCount] = {};
  wxTextCtrl* m_velocities[kStringCount] = {};
  wxChoice* m_preset = nullptr;
  wxSpinCtrl* m_firstChannel = nullptr;
  StringMonitorPanel* m_monitor = nullptr;
  bool m_built = false;
};
