#pragma once

#include <string>

// What the About box tells, in UTF-8: the version, the licence, and where
// the settings are kept. The window puts it in the toolkit's About box.
struct AboutText {
  std::string name;
  std::string version;
  std::string description;
  std::string copyright;
  std::string licence;
};

// The About box's texts, with where the settings are kept (`settingsFile`).
AboutText AboutInfo(const std::string& settingsFile);

// The licence the program is distributed under, whole.
extern const char kLicenceText[];
