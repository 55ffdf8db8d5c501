#pragma once

#include <wx/dynarray.h>
#include <wx/panel.h>

#include <functional>
#include <memory>

#include "Guitar.h"
#include "GuitarLearning.h"
#include "GuitarModel.h"

class PanelHost;
class wxButton;
class wxFlexGridSizer;
class wxStaticText;

// What learning needs of the engine. GUI thread.
class LearnSource {
 public:
  virtual ~LearnSource() = default;
  // While on, every note-on is heard and nothing is sent to the receiver.
  virtual void SetLearning(bool on) = 0;
  // Hands the notes heard since the last call to `take`, oldest first.
  virtual void TakeHeardNotes(const std::function<void(const HeardNote&)>& take) = 0;
  // Whether an input port is open to hear the guitar on.
  virtual bool InputOpen() = 0;
};

// Learning the guitar, below the string monitor in its columns: the step's
// words, what was heard on each string, a line on what was made of it, and
// Next (Skip in the second step), Cancel and Done. Hidden while not
// learning. The first step sets the first channel and the six tunings of the
// guitar's model as soon as six channels in a row are heard; Done sets what
// the step has (fewer strings, the minimum velocities) and ends it; Cancel
// puts every setting back as it was before learning began.
class LearnPanel : public wxPanel, private GuitarModel::Observer {
 public:
  LearnPanel(wxWindow* parent, LearnSource& source, GuitarModel& guitar, PanelHost& host);
  ~LearnPanel() override;

  // From now on the engine is not reached: it is about to end. Learning,
  // if it runs, is cancelled first.
  void ForgetEngine();

  bool Learning() const { return m_learner != nullptr; }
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
  // Sets the strings the first step knows when they differ from the ones
  // set: the first channel and each tuning heard.
  void ApplyStrings(const LearnedStrings& strings);
  void End();
  // GuitarModel::Observer: the step shows while the model is learning, and
  // the window is told.
  void LearningChanged(bool learning) override;
  void ShowNews();

  LearnSource* m_source;
  GuitarModel& m_guitar;
  PanelHost& m_host;
  std::unique_ptr<GuitarLearner> m_learner;
  bool m_noInput = false;  // no input port when learning began

  wxStaticText* m_step = nullptr;
  wxFlexGridSizer* m_row = nullptr;
  wxStaticText* m_cells[kStringCount] = {};
  wxStaticText* m_message = nullptr;
  wxButton* m_next = nullptr;
  wxButton* m_done = nullptr;
};
