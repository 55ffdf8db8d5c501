#pragma once

#include <wx/aboutdlg.h>
#include <wx/string.h>

// What the About box tells: the version, the licence, and where the
// settings are kept (`settingsFile`).
wxAboutDialogInfo AboutInfo(const wxString& settingsFile);

// The licence the program is distributed under, whole.
extern const char kLicenceText[];
