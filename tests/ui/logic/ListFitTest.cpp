// Long names cut in the middle to fit a list's room.
#include <gtest/gtest.h>

#include <vector>

#include "ListFit.h"

namespace {

// How wide the two port lists may be: what they need while the row has
// room, the room shared when it has not.
TEST(ListFit, TheListsShareTheRoomTheScreenLeaves) {
  const struct {
    const char* what;
    std::vector<int> wanted, current;
    int room;
    std::vector<int> widths;
  } rows[] = {
      {"room for both", {300, 200}, {0, 0}, 1000, {300, 200}},
      {"exactly the room", {600, 400}, {0, 0}, 1000, {600, 400}},
      {"a shorter list keeps its width", {150, 200}, {300, 200}, 1000, {300, 200}},
      {"one long name, one short", {2000, 200}, {0, 0}, 1000, {800, 200}},
      {"two long names share alike", {2000, 3000}, {0, 0}, 1000, {500, 500}},
      {"an odd pixel to the larger", {2000, 3000}, {0, 0}, 1001, {500, 501}},
      {"the short list beyond half", {2000, 600}, {0, 0}, 1000, {500, 500}},
      {"a width held shrinks for the room", {200, 2000}, {900, 0}, 1000, {500, 500}},
      {"a list wider than the room narrows", {2000, 100}, {1500, 100}, 1000, {900, 100}},
      {"no room: the least width", {2000, 3000}, {0, 0}, 100, {120, 120}},
      {"no room, a short name keeps its own", {2000, 80}, {0, 0}, -50, {120, 80}},
      {"one list", {5000}, {0}, 1000, {1000}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(FitListWidths(row.wanted, row.current, row.room, 120), row.widths) << row.what;
  }
}

// A list's tooltip names its port whole only when the list shows it cut.
TEST(ListFit, TheTooltipNamesAPortShownCut) {
  EXPECT_EQ(PortListTip("What it is for", "Long:name", true), "Long:name\n\nWhat it is for");
  EXPECT_EQ(PortListTip("What it is for", "Long:name", false), "What it is for");
  EXPECT_EQ(PortListTip("What it is for", "", true), "What it is for");
}

}  // namespace
