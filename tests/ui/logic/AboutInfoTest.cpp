// The About box's texts.
#include <gtest/gtest.h>

#include <string>

#include "AboutInfo.h"
#include "SentNotes.h"

namespace {

TEST(AboutInfo, TellsTheVersionTheLicenceAndWhereTheSettingsAre) {
  const AboutText info = AboutInfo("/home/player/.config/Fretlane.conf");
  EXPECT_EQ(info.name, "Fretlane");
  EXPECT_EQ(info.version, FRETLANE_VERSION);
  // The path handed in above must come back whole within the description, wherever it stands
  // there.
  EXPECT_NE(info.description.find("/home/player/.config/Fretlane.conf"), std::string::npos);
  EXPECT_NE(info.description.find("MIT License"), std::string::npos);
  EXPECT_EQ(info.copyright, "Copyright (c) 2026 The Fretlane developers");
  // Searching back from position 0 can match only at the very start, so a licence with anything
  // before its title gives npos, not 0.
  EXPECT_EQ(info.licence.rfind("MIT License", 0), 0u) << info.licence;
  EXPECT_NE(info.licence.find("Permission is hereby granted"), std::string::npos);
}

}  // namespace
