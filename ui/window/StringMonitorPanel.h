#pragma once

#include <wx/dynarray.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "Guitar.h"
#include "GuitarModel.h"

class EngineSettings;
class PaintedText;
class PanelHost;
class wxFlexGridSizer;

// The string monitor: a row with a light and the last note of each string,
// lowest on the left, with what became of the note, drawn at most once a
// refresh in room fixed for the longest words; and in the status line,
// a guitar that plays on channels that are not strings, or a string tuned an
// octave too high. It reads the engine's monitor, and the tuning and the
// first channel of the guitar's model, which tells it of their changes.
// Takes no keys.
class StringMonitorPanel : public wxPanel, private GuitarModel::Observer {
 public:
  StringMonitorPanel(wxWindow* parent, EngineSettings& engine, GuitarModel& guitar,
                     PanelHost& host);

  // From now on the monitor no longer reads the engine: it is about to end.
  void ForgetEngine();

  // Looks at the engine's monitor, when the window's frame asks (AppWindow,
  // FrameTick.h): true when it had news, which is then shown.
  bool Look();
  // Whether the monitor has no light lit (AppWindow::FrameDue tells whether
  // it is still to look).
  bool Asleep() const { return !m_lightTimer.IsRunning(); }

  // The row's columns (its label, then the strings), to line up with the
  // grid above it (GridColumns.h).
  wxArrayInt ColumnWidths() const;
  void WidenColumns(const wxArrayInt& widths);

  // How long a light stays lit, to the window's next tick after that.
  static constexpr int kLightMs = 150;

  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }

 private:
  using Clock = std::chrono::steady_clock;

  // GuitarModel::Observer. A string's tuning changed: what the old one made
  // of its last note no longer holds.
  void TuningChanged(int string) override;
  // The first channel changed: what was heard on the old channels says
  // nothing of the new ones.
  void FirstChannelChanged() override;

  void OnLights(wxTimerEvent& event);
  void SetLight(int string, bool lit);
  // The status slot of the strings: a string tuned too high first, then
  // notes on channels that are not strings.
  void ShowStatus();

  EngineSettings* m_engine;
  PanelHost& m_host;
  const GuitarModel& m_guitar;
  wxFlexGridSizer* m_row = nullptr;
  PaintedText* m_lights[kStringCount] = {};
  PaintedText* m_lastNotes[kStringCount] = {};

  // The monitor as last shown.
  std::uint32_t m_shownSerial[kStringCount] = {};
  int m_shownFate[kStringCount] = {};
  bool m_lit[kStringCount] = {};
  Clock::time_point m_litAt[kStringCount];
  std::string m_octaveMessages[kStringCount];
  std::uint32_t m_offStringSerial = 0;
  std::string m_offStringMessage;
  wxTimer m_lightTimer;
};
