#pragma once

#include <wx/gdicmn.h>
#include <wx/window.h>

#include <string>
#include <vector>

// What a layout test looks at in the window, on every toolkit: each control
// at least the size the toolkit asks for, inside its parent (inside a
// group's frame, not over it), showing its widest text whole.

// A control in words: its class, name, id and text.
std::string Describe(const wxWindow* control);
std::string Show(const wxRect& r);
// The shown controls inside `parent`, at every depth.
void Collect(wxWindow* parent, std::vector<wxWindow*>* out);
// Where a child may lie, in its parent's client coordinates.
wxRect Inside(const wxWindow* parent);
// The widest text a control must show whole; empty when the toolkit alone
// sizes it.
wxString WidestText(const wxWindow* control);
// The size the control needs.
wxSize Needed(wxWindow* control);
// What is wrong with the controls' layout, one line a fault.
std::vector<std::string> Faults(const std::vector<wxWindow*>& controls);
