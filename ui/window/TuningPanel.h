#pragma once

#include <wx/dynarray.h>
#include <wx/panel.h>

#include "Guitar.h"
#include "GuitarModel.h"

class PanelHost;
class wxBoxSizer;
class wxButton;
class wxChoice;
class wxFlexGridSizer;
class wxSpinCtrl;
class wxSpinEvent;
class wxTextCtrl;

// Guitar tuning: one note name per open string, a choice of common
// tunings, the channel of string 1 and each string's own minimum velocity,
// and the button that starts learning the guitar. What the player types
// goes to the guitar's model; what the model holds, whoever set it, is
// shown. An unknown name is told in the status line. While learning, the
// entries, the preset, the channel and the button take nothing from the
// player, and when learning ends the button has the focus.
//
// The group has room below the entries for rows in the same columns (the
// string monitor, the learning step), which the window puts there.
class TuningPanel : public wxPanel, private GuitarModel::Observer {
 public:
  TuningPanel(wxWindow* parent, GuitarModel& guitar, PanelHost& host);

  // The group that holds the entries: the parent of the rows below them.
  wxWindow* Group() const { return m_group; }
  // The columns of the entries' grid (its label, then the strings), to line
  // up with the rows below it (GridColumns.h).
  wxArrayInt ColumnWidths() const;
  void WidenColumns(const wxArrayInt& widths);
  // Puts `row`, a child of Group(), below the entries and the rows already
  // there.
  void AddBelow(wxWindow* row);

 private:
  // GuitarModel::Observer.
  void FirstChannelChanged() override;
  void TuningTyped(int string) override;
  void StringVelocityChanged(int string) override;
  void LearningChanged(bool learning) override;

  void OnTuning(wxCommandEvent& event);
  void OnPreset(wxCommandEvent& event);
  void OnFirstChannel(wxSpinEvent& event);
  void OnStringVelocity(wxCommandEvent& event);
  // Selects the preset the entries match, or "Custom".
  void ShowPreset();
  // The status slot of a string's entry: its name unknown, or nothing.
  void ShowTuningStatus(int string);

  GuitarModel& m_guitar;
  PanelHost& m_host;
  wxWindow* m_group = nullptr;
  wxBoxSizer* m_box = nullptr;
  wxFlexGridSizer* m_grid = nullptr;
  bool m_rowsBelow = false;
  wxTextCtrl* m_entries[kStringCount] = {};
  wxTextCtrl* m_velocities[kStringCount] = {};
  wxChoice* m_preset = nullptr;
  wxSpinCtrl* m_firstChannel = nullptr;
  wxButton* m_learnButton = nullptr;
};
