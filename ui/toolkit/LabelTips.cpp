/*
 * Walks a window tree depth first and fills in missing label tooltips from the next control or the
 * label's own text.
 */
#include "LabelTips.h"

#include <wx/stattext.h>
#include <wx/window.h>

void AddLabelTips(wxWindow* parent) {
  for (wxWindow* child : parent->GetChildren()) {
    AddLabelTips(child);
    auto* label = dynamic_cast<wxStaticText*>(child);
    if (!label || label->GetToolTip()) continue;
    wxWindow* next = label->GetNextSibling();
    if (label->GetLabel().Contains("&") && next && next->GetToolTip()) {
      label->SetToolTip(next->GetToolTipText());
    } else {
      // GetLabelText leaves out the mnemonic's ampersand.
      label->SetToolTip(label->GetLabelText());
    }
  }
}
