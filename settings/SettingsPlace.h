#pragma once

#include <string>

// Where the settings file is kept, by the system's rules (one file per
// system: SettingsPlacePosix.cpp, SettingsPlaceWindows.cpp), in UTF-8. The
// same file for every copy of the program the user starts.
//
// Linux: $XDG_CONFIG_HOME/Fretlane.conf (~/.config/Fretlane.conf by default).
// Windows: Fretlane\Fretlane.conf in the user's roaming application data
// (%APPDATA%, C:\Users\<name>\AppData\Roaming).
std::string SettingsFilePath();
