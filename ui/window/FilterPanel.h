#pragma once

#include <wx/panel.h>

class EngineSettings;
class PanelHost;
class Settings;
class wxScrollEvent;
class wxSlider;
class wxTextCtrl;

// Note filter: the minimum note length (also the input delay) and the
// minimum velocity, each a slider with its value beside it.
class FilterPanel : public wxPanel {
 public:
  FilterPanel(wxWindow* parent, EngineSettings& engine, Settings& settings, PanelHost& host);

  // From now on the sliders no longer reach the engine: it is about to end.
  void ForgetEngine() { m_engine = nullptr; }

 private:
  void OnMinLengthScroll(wxScrollEvent& event);
  void OnMinVelocityScroll(wxScrollEvent& event);

  EngineSettings* m_engine;
  Settings& m_settings;
  PanelHost& m_host;
  wxSlider* m_minLengthSlider = nullptr;
  wxSlider* m_minVelocitySlider = nullptr;
  wxTextCtrl* m_minLengthText = nullptr;
  wxTextCtrl* m_minVelocityText = nullptr;
};
