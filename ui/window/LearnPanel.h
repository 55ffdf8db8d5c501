#pragma once

#include <wx/dynarray.h>
#include <wx/panel.h>

#include <functional>
#include <memory>

#include "Guitar.h"
#include "GuitarLearning.h"
#include "GuitarModel.h"
#include "LearnSession.h"

class PanelHost;
class wxButton;
class wxFlexGridSizer;
class wxStaticText;

// Learning the guitar, below the string monitor in its columns: the step's
// words, what was heard on each string, a line on what was made of it, and
// Next (Skip in the second step), Cancel and Done. Hidden while not
// learning. What each does is the learning session's (LearnSession).
class LearnPanel : public wxPanel, private GuitarModel::Observer {
 public:
  LearnPanel(wxWindow* parent, LearnSource& source, GuitarModel& guitar, PanelHost& host);
  ~LearnPanel() override;

  // From now on the engine is not reached: it is about to end. Learning,
  // if it runs, is cancelled first.
  void ForgetEngine();

  bool Learning() const { return m_session.Learning(); }
  void Start();
  // The engine heard notes.
  void NotesHeard();
  // Done (or Enter): sets what the step has and ends.
  void Done();
  // Cancel (or Escape), and the window closing: every setting as before.
  void Cancel();

  // The row's columns (its label, then the strings), to line up with the
  // tuning's grid (GridColumns.h).
  wxArrayInt ColumnWidths() const;
  void WidenColumns(const wxArrayInt& widths);

 private:
  void OnNext(wxCommandEvent& event);
  // GuitarModel::Observer: the step shows while the model is learning, and
  // the window is told.
  void LearningChanged(bool learning) override;
  void ShowNews();

  GuitarModel& m_guitar;
  PanelHost& m_host;
  LearnSession m_session;

  wxStaticText* m_step = nullptr;
  wxFlexGridSizer* m_row = nullptr;
  wxStaticText* m_cells[kStringCount] = {};
  wxStaticText* m_message = nullptr;
  wxButton* m_next = nullptr;
  wxButton* m_done = nullptr;
};
