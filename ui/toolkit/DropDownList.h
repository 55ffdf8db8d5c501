#pragma once

#include <wx/choice.h>

// A choice list that tells of its drop-down opening with
// wxEVT_COMBOBOX_DROPDOWN, before the drop-down shows, where the toolkit
// tells of it: the Windows controls do (wxWidgets passes it on for a combo
// box only); GTK's list does not, and there the event never comes. One
// file per toolkit (DropDownListMsw.cpp, DropDownListGtk.cpp).
wxChoice* NewDropDownList(wxWindow* parent, int id, const wxString& name);
