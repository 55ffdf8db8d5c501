/*
 * Fills in the About box's texts: all are fixed when the program is built except the description,
 * which ends with the settings path on its own line.
 */
#include "AboutInfo.h"

AboutText AboutInfo(const std::string& settingsFile) {
  AboutText info;
  info.name = "Fretlane";
  info.version = FRETLANE_VERSION;
  info.description =
      "Plays a MIDI guitar into a receiver that takes a guitar performance\n"
      "as System Exclusive messages, in standard tuning.\n\n"
      "Free software under the MIT License.\n\n"
      "The ports, tunings and filters you choose are kept in\n" +
      settingsFile;
  info.copyright = "Copyright (c) 2026 The Fretlane developers";
  info.licence = kLicenceText;
  return info;
}
