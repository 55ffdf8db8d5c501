// clang-format off
#include <windows.h>
// clang-format on

#include "DropDownList.h"

namespace {

class DropDownList : public wxChoice {
 public:
  DropDownList(wxWindow* parent, int id, const wxString& name)
      : wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                 name) {}

  // The control tells its parent first (CBN_DROPDOWN), then shows the
  // drop-down with the entries it has by then.
  bool MSWCommand(WXUINT param, WXWORD id) override {
    if (param == CBN_DROPDOWN) {
      wxCommandEvent event(wxEVT_COMBOBOX_DROPDOWN, GetId());
      event.SetEventObject(this);
      ProcessWindowEvent(event);
    }
    // What wxChoice keeps of the selection as the drop-down opens is taken
    // from the entries as they are now.
    return wxChoice::MSWCommand(param, id);
  }
};

}  // namespace

wxChoice* NewDropDownList(wxWindow* parent, int id, const wxString& name) {
  return new DropDownList(parent, id, name);
}
