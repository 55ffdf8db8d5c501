#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppWindow.h"
#include "Settings.h"
#include "WindowHarness.h"

// A test of the real window: it starts with no settings file (even when a
// test left a folder in its place), opens the window with Open, and ends
// with the window closed and no message box shown at any point.
class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ignored;
    std::filesystem::remove_all(Settings::FilePath().utf8_string(), ignored);
    TakeDialogs();
  }
  void TearDown() override {
    CloseWindow(window);
    window = nullptr;
    EXPECT_EQ(TakeDialogs(), std::vector<std::string>{}) << "no message box at any point";
  }

  void Open() {
    window = OpenWindow();
    ASSERT_NE(window, nullptr);
  }

  AppWindow* window = nullptr;
};
