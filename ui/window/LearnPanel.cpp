/*
 * Shows the learning of the guitar and turns its buttons into calls on the learning session, which
 * holds the state. A start, heard notes and Next go to the session first; ShowNews then redraws
 * the step, cells, message and first button from its learner. Showing and hiding take another
 * path: the model's word that learning began or ended reaches LearningChanged, which shows or
 * hides the panel and tells the host. The columns are to be widened before a message is shown,
 * since it wraps to the width set then.
 */
#include "LearnPanel.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ContentSize.h"
#include "GridColumns.h"
#include "LabelTips.h"
#include "PanelHost.h"
#include "WindowIds.h"

namespace {

// The widest words of a string's cell, one above the other.
const char kWidestCell[] = "softest 127";

const char kNoInput[] = "No input port is open: pick the guitar in Input, then play.";

const char kHeardHelp[] =
    "What learning heard on each string: its channel and open note, then "
    "its softest note and the minimum velocity it gives.";
const char kStepHelp[] = "What to play now.";
const char kMessageHelp[] = "What learning makes of the notes heard.";

}  // namespace

LearnPanel::LearnPanel(wxWindow* parent, LearnSource& source, GuitarModel& guitar, PanelHost& host)
    : wxPanel(parent), m_guitar(guitar), m_host(host), m_session(source, guitar) {
  const int border = wxSizerFlags::GetDefaultBorder();
  auto* box = new wxBoxSizer(wxVERTICAL);

  m_step = new wxStaticText(this, WindowIds::ID_LEARN_STEP, "", wxDefaultPosition, wxDefaultSize, 0,
                            "learnStep");
  m_step->SetFont(m_step->GetFont().Bold());
  m_step->SetToolTip(kStepHelp);
  box->Add(m_step, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, border);

  // As the columns of the grid above: the row's label, then one column per
  // string, lowest on the left.
  m_row = new wxFlexGridSizer(1, kStringCount + 1, 0, border);
  auto* label = new wxStaticText(this, wxID_ANY, "Heard");
  label->SetToolTip(kHeardHelp);
  AddColumnHead(m_row, label, wxALIGN_CENTER_VERTICAL);
  for (int i = kStringCount - 1; i >= 0; --i) {
    m_cells[i] = new wxStaticText(this, WindowIds::ID_LEARN_FIRST + i, "", wxDefaultPosition,
                                  wxDefaultSize, wxALIGN_LEFT | wxST_NO_AUTORESIZE, "learnCell");
    // The cell is still empty, so its width comes from the widest words. As it does not resize
    // itself, later labels leave the columns where they are. The height is set for two lines: a
    // character height of 15 gives 32.
    wxSize size = SizeForText(m_cells[i], kWidestCell);
    size.y = 2 * m_cells[i]->GetCharHeight() + 2;
    m_cells[i]->SetInitialSize(size);
    m_cells[i]->SetToolTip(wxString::Format("String %d. ", i + 1) + kHeardHelp);
    AddColumnHead(m_row, m_cells[i], wxALIGN_CENTER_HORIZONTAL);
  }
  box->Add(m_row, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, border / 2);

  // Two lines, wrapped to the row's width when it is known.
  m_message =
      new wxStaticText(this, WindowIds::ID_LEARN_MESSAGE, "", wxDefaultPosition, wxDefaultSize,
                       wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "learnMessage");
  m_message->SetToolTip(kMessageHelp);
  box->Add(m_message, 0, wxEXPAND | wxTOP, border / 2);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_next = new wxButton(this, WindowIds::ID_LEARN_NEXT, "&Next", wxDefaultPosition, wxDefaultSize,
                        0, wxDefaultValidator, "learnNext");
  auto* cancel = new wxButton(this, WindowIds::ID_LEARN_CANCEL, "Cancel", wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "learnCancel");
  cancel->SetToolTip("Puts every setting back as it was before learning (Escape).");
  m_done = new wxButton(this, WindowIds::ID_LEARN_DONE, "&Done", wxDefaultPosition, wxDefaultSize,
                        0, wxDefaultValidator, "learnDone");
  m_done->SetToolTip("Keeps what was learned and ends learning (Enter).");
  m_next->SetToolTip("On to the second step: each string's softest note.");
  // Wide enough for either word the first button shows.
  wxSize next =
      SizeForText(m_next, GetTextExtent("Skip").x > GetTextExtent("Next").x ? "Skip" : "Next");
  // Never smaller than the button's own best size, which the toolkit works out for the word it
  // shows now.
  next.IncTo(m_next->GetBestSize());
  m_next->SetInitialSize(next);
  buttons->Add(m_next, 0, wxRIGHT, border);
  buttons->AddStretchSpacer();
  buttons->Add(cancel, 0, wxRIGHT, border);
  buttons->Add(m_done, 0, 0, 0);
  box->Add(buttons, 0, wxEXPAND | wxTOP, border / 2);
  SetSizer(box);
  AddLabelTips(this);
  // Shown while learning.
  wxPanel::Hide();
  m_guitar.AddObserver(*this);

  // Button events travel up from the button to its parent, so the panel catches them by id.
  Bind(wxEVT_BUTTON, &LearnPanel::OnNext, this, WindowIds::ID_LEARN_NEXT);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); }, WindowIds::ID_LEARN_CANCEL);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Done(); }, WindowIds::ID_LEARN_DONE);
}

LearnPanel::~LearnPanel() = default;

// The :: is needed: without it the name would find this method, not the grid function.
wxArrayInt LearnPanel::ColumnWidths() const { return ::ColumnWidths(m_row); }

// Each call adds spacers to the column sizers, so a column can grow but not shrink: 80 and then 60
// leaves it at 80. The message takes its width from the row, so it is sized after the widening.
void LearnPanel::WidenColumns(const wxArrayInt& widths) {
  ::WidenColumns(m_row, widths);
  // The message as wide as the row, two lines high.
  m_message->SetInitialSize(wxSize(m_row->CalcMin().x, 2 * m_message->GetCharHeight() + 2));
  // The panel's cached best size is from before the widening.
  InvalidateBestSize();
}

void LearnPanel::ForgetEngine() { m_session.ForgetEngine(); }

// When the session does not start, the status slot keeps its text; otherwise what an earlier Done
// left there is cleared.
void LearnPanel::Start() {
  if (!m_session.Start()) return;
  m_host.SetStatus(WindowIds::SLOT_LEARN, "");
  ShowNews();
  m_done->SetFocus();
}

void LearnPanel::NotesHeard() {
  m_session.NotesHeard();
  ShowNews();
}

void LearnPanel::OnNext(wxCommandEvent&) {
  m_session.Next();
  ShowNews();
}

// Enter may come while nothing is being learned, hence the check. The step and message are read
// before the session ends. Only the first step reports to the status line, where an empty message
// clears the slot.
void LearnPanel::Done() {
  if (!Learning()) return;
  // Which strings were learned, when the first step ends with fewer than
  // six, or why none were.
  const bool strings = m_session.Learner().CurrentStep() == GuitarLearner::Step::Strings;
  const auto message = m_session.Learner().DoneMessage();
  m_session.Done();
  if (strings) m_host.SetStatus(WindowIds::SLOT_LEARN, message);
}

void LearnPanel::Cancel() { m_session.Cancel(); }

// The panel is shown or hidden before the host is told, because a sizer leaves hidden windows out
// when the host lays out.
void LearnPanel::LearningChanged(bool learning) {
  wxPanel::Show(learning);
  InvalidateBestSize();
  m_host.StepShown(learning);
}

void LearnPanel::ShowNews() {
  if (!Learning()) return;
  const GuitarLearner& learner = m_session.Learner();
  const bool softness = learner.CurrentStep() == GuitarLearner::Step::Softness;
  m_step->SetLabel(learner.StepText());
  for (int s = 0; s < kStringCount; ++s) m_cells[s]->SetLabel(learner.Cell(s));
  // The learner's own words come first; the hint about the input port fills in only when it has
  // none.
  wxString message = learner.Message();
  if (message.empty() && m_session.NoInput()) message = kNoInput;
  // Wrap puts line breaks into the label, so the whole message is set again before wrapping. An
  // unchanged message that fits one line is left alone.
  if (m_message->GetLabel() != message) {
    m_message->SetLabel(message);
    m_message->Wrap(m_message->GetMinSize().x);
  }
  m_next->SetLabel(softness ? "&Skip" : "&Next");
  m_next->SetToolTip(softness ? "Ends learning with the strings as set and each string's "
                                "minimum velocity as it was."
                              : "On to the second step: each string's softest note.");
  m_next->Enable(m_session.CanGoOn());
  // The step's text changes its width with its words and has to be centred anew.
  Layout();
}
