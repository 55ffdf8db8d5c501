#include "LayoutFaults.h"

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "AppWindow.h"
#include "ContentSize.h"
#include "PortList.h"
#include "PaintedText.h"

std::string Describe(const wxWindow* control) {
  wxString text = control->GetClassInfo()->GetClassName();
  text << " \"" << control->GetName() << "\" id " << control->GetId();
  if (const auto* label = dynamic_cast<const wxStaticText*>(control)) {
    text << " label \"" << label->GetLabel() << "\"";
  } else if (const auto* box = dynamic_cast<const wxStaticBox*>(control)) {
    text << " label \"" << box->GetLabel() << "\"";
  } else if (const auto* entry = dynamic_cast<const wxTextEntry*>(control)) {
    text << " text \"" << entry->GetValue() << "\"";
  }
  return text.utf8_string();
}

std::string Show(const wxRect& r) {
  return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
         "x" + std::to_string(r.height) + ")";
}

void Collect(wxWindow* parent, std::vector<wxWindow*>* out) {
  for (wxWindow* child : parent->GetChildren()) {
    if (child->IsTopLevel() || !child->IsShown()) continue;
    out->push_back(child);
    Collect(child, out);
  }
}

// Where a child may lie, in its parent's client coordinates: inside the
// client area, and inside a group's frame. A group's children are placed
// below its label, inside the frame's line, which the toolkit does not
// count among the group's borders.
wxRect Inside(const wxWindow* parent) {
  wxRect area(wxPoint(0, 0), parent->GetClientSize());
  if (const auto* box = dynamic_cast<const wxStaticBox*>(parent)) {
    int top = 0;
    int other = 0;
    box->GetBordersForSizer(&top, &other);
    const int line = std::max(other, 1);
    area = wxRect(0, 0, box->GetSize().x - 2 * line, box->GetSize().y - top - line);
#ifdef __WXMSW__
    // Windows places a group's children from the group's own corner, over
    // which its frame and label are drawn.
    area.Offset(line, top);
#endif
  }
  return area;
}

// The widest text a control that shows text must show whole; empty for the
// controls sized by the toolkit alone.
wxString WidestText(const wxWindow* control) {
  const int id = control->GetId();
  if (id >= AppWindow::ID_TUNING_FIRST && id <= AppWindow::ID_TUNING_LAST) return "c#-1";
  if (id == AppWindow::ID_MIN_LENGTH_TEXT) return "200 ms";
  if (id == AppWindow::ID_MIN_VELOCITY_TEXT) return "127";
  if (id >= AppWindow::ID_STRING_VELOCITY_FIRST && id <= AppWindow::ID_STRING_VELOCITY_LAST)
    return "127";
  // The last note on a string: a name over the longest words of its fate.
  if (id >= AppWindow::ID_MONITOR_FIRST && id <= AppWindow::ID_MONITOR_LAST) return "too soft 127";
  // What learning heard on a string: a channel or a velocity over a note
  // or a minimum.
  if (id >= AppWindow::ID_LEARN_FIRST && id <= AppWindow::ID_LEARN_LAST) return "softest 127";
  // A port list has a width of its own and shows longer names cut: it
  // shows "(none)" whole.
  if (dynamic_cast<const PortList*>(control)) return "(none)";
  if (const auto* list = dynamic_cast<const wxChoice*>(control)) {
    wxString widest = list->GetStringSelection();
    for (const wxString& item : list->GetStrings()) {
      if (control->GetTextExtent(item).x > control->GetTextExtent(widest).x) widest = item;
    }
    return widest;
  }
  return wxString();
}

// The size the control needs: what the toolkit asks for, and for a control
// with text, room for its widest text between its own borders (and a list's
// button).
wxSize Needed(wxWindow* control) {
  const wxString widest = WidestText(control);
  if (widest.empty()) return control->GetBestSize();
  wxSize needed;
  if (dynamic_cast<wxStaticText*>(control) || dynamic_cast<PaintedText*>(control)) {
    needed.IncTo(control->GetTextExtent(widest));
  } else if (auto* list = dynamic_cast<wxChoice*>(control)) {
    needed.IncTo(list->GetSizeFromTextSize(list->GetTextExtent(widest)));
  } else if (auto* ports = dynamic_cast<PortList*>(control)) {
    needed.IncTo(ports->GetSizeFromTextSize(ports->GetTextExtent(widest)));
  } else {
    // An entry's best size is made for a generic width, and the toolkit
    // measures the borders of one that has been laid out with centred text
    // from where the text sits: an entry of the same font that was never
    // laid out gives the borders alone.
    // (With the same frame, or none.)
    auto* fresh = new wxTextCtrl(control->GetParent(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                                 wxDefaultSize, control->GetWindowStyleFlag() & wxBORDER_MASK);
    fresh->Hide();
    fresh->SetFont(control->GetFont());
    needed.IncTo(fresh->GetSizeFromTextSize(fresh->GetTextExtent(widest)));
    delete fresh;
    // That measure stays short with large text: a framed entry is at least
    // as high as the toolkit draws it.
    if (!control->HasFlag(wxBORDER_NONE)) needed.IncTo(wxSize(0, EntryMinHeight(control)));
  }
  return needed;
}

// What is wrong with the controls' layout, one line a fault.
std::vector<std::string> Faults(const std::vector<wxWindow*>& controls) {
  std::vector<std::string> faults;
  for (wxWindow* control : controls) {
    const wxRect rect = control->GetRect();
    const wxSize needed = Needed(control);
    const wxRect inside = Inside(control->GetParent());
    const std::string where = Describe(control) + " at " + Show(rect) + ": ";
    if (rect.width < needed.x) {
      faults.push_back(where + "narrower than its content needs (" + std::to_string(needed.x) +
                       ")");
    }
    if (rect.height < needed.y) {
      faults.push_back(where + "lower than its content needs (" + std::to_string(needed.y) + ")");
    }
    // The window itself places its status bar below what it holds.
    const auto* frame = dynamic_cast<const wxFrame*>(control->GetParent());
    const bool placedByTheWindow = frame && control == frame->GetStatusBar();
    if (!placedByTheWindow && !inside.Contains(rect)) {
      faults.push_back(where + "not inside its parent's " + Show(inside));
    }
  }
  return faults;
}
