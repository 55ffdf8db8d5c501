#include "AboutInfo.h"

wxAboutDialogInfo AboutInfo(const wxString& settingsFile) {
  wxAboutDialogInfo info;
  info.SetName("Fretlane");
  info.SetVersion(FRETLANE_VERSION);
  info.SetDescription(
      "Plays a MIDI guitar into a receiver that takes a guitar performance\n"
      "as System Exclusive messages, in standard tuning.\n\n"
      "Free software under the MIT License.\n\n"
      "The ports, tunings and filters you choose are kept in\n" +
      settingsFile);
  info.SetCopyright("Copyright (c) 2026 The Fretlane developers");
  info.SetLicence(wxString::FromUTF8(kLicenceText));
  return info;
}
