#pragma once

#include <wx/panel.h>

class EngineSettings;
class PanelHost;
class Settings;

// Guitar tuning: one note name per open string. A name the engine can use
// goes to it and to the store; an unknown one is told in the status line.
class TuningPanel : public wxPanel {
 public:
  TuningPanel(wxWindow* parent, EngineSettings& engine, Settings& settings, PanelHost& host);

  // From now on the entries no longer reach the engine: it is about to end.
  void ForgetEngine() { m_engine = nullptr; }

 private:
  void OnTuning(wxCommandEvent& event);

  EngineSettings* m_engine;
  Settings& m_settings;
  PanelHost& m_host;
};
