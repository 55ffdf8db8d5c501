// The About box's texts.
#include <gtest/gtest.h>

#include "AboutInfo.h"
#include "SentNotes.h"

namespace {

TEST(AboutInfo, TellsTheVersionTheLicenceAndWhereTheSettingsAre) {
  const wxAboutDialogInfo info = AboutInfo("/home/player/.config/Fretlane.conf");
  EXPECT_EQ(info.GetName(), "Fretlane");
  EXPECT_EQ(info.GetVersion(), FRETLANE_VERSION);
  EXPECT_TRUE(info.GetDescription().Contains("/home/player/.config/Fretlane.conf"));
  EXPECT_TRUE(info.GetDescription().Contains("MIT License"));
  EXPECT_TRUE(info.GetLicence().StartsWith("MIT License"));
  EXPECT_TRUE(info.GetLicence().Contains("Permission is hereby granted"));
}

}  // namespace
