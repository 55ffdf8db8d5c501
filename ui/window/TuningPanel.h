#pragma once

#include <wx/panel.h>

#include "Guitar.h"
#include "Settings.h"

class EngineSettings;
class LearnPanel;
class LearnSource;
class PanelHost;
class StringMonitorPanel;
class wxButton;
class wxChoice;
class wxSpinCtrl;
class wxSpinEvent;
class wxTextCtrl;

// Guitar tuning: one note name per open string, a choice of common
// tunings, the channel of string 1 and each string's own minimum velocity,
// with the string monitor in their columns below them, and learning the
// guitar below it. A name the engine can use goes to it and to the store; an
// unknown one is told in the status line.
class TuningPanel : public wxPanel {
 public:
  TuningPanel(wxWindow* parent, EngineSettings& engine, Settings& settings, PanelHost& host,
              LearnSource& learning);

  // From now on the controls no longer reach the engine: it is about to end.
  void ForgetEngine();

  // The string monitor under the entries: a panel of its own, which the
  // window tells of the engine's news.
  StringMonitorPanel* Monitor() const { return m_monitor; }
  LearnPanel* Learn() const { return m_learn; }

  // For learning: what the tuning is (the first channel and each entry,
  // with what the engine and the store hold of it), to put back as it was.
  struct Saved {
    int firstChannel = kDefaultFirstChannel;
    wxString entries[kStringCount];
    int tuning[kStringCount] = {};
    std::string stored[kStringCount];  // as the store has them
    bool hadStored[kStringCount] = {};
  };
  Saved Save() const;
  void Restore(const Saved& saved);
  // As the player would set them: shown, applied and stored.
  void ChooseFirstChannel(int channel);
  void TypeTuning(int string, const wxString& name);
  void TypeStringVelocity(int string, int velocity);
  // While it lives, what is set as above is stored in one save, at its end.
  Settings::Batch Together();
  // While learning, the entries, the preset and the channel take nothing
  // from the player, and the button that starts it is off.
  void SetEditable(bool editable);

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
  wxButton* m_learnButton = nullptr;
  LearnPanel* m_learn = nullptr;
  bool m_built = false;
};
