/*
 * Makes the drop-down list as a plain wxChoice, created without entries.
 */
#include "DropDownList.h"

wxChoice* NewDropDownList(wxWindow* parent, int id, const wxString& name) {
  return new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                      wxDefaultValidator, name);
}
