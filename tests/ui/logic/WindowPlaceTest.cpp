// The window's place, stored and taken back on the screens there are.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "WindowPlace.h"

// Checks three functions: the text form of a window's place, written and parsed back; the choice
// of which rectangle to remember at closing; and the fitting of a stored rectangle onto a list of
// screens. The first two are tested with loops over small tables, the last with a parameterised
// suite whose rows carry input and expected result. The PrintTo overloads make googletest show
// readable values when a comparison fails.
void PrintTo(const PlaceRect& r, std::ostream* os) {
  *os << r.x << ' ' << r.y << ' ' << r.width << 'x' << r.height;
}
void PrintTo(const WindowPlace& place, std::ostream* os) { *os << FormatWindowPlace(place); }

namespace {

TEST(WindowPlace, ReadsBackWhatItWritesAndNothingElse) {
  // The negative x makes the round trip cover a sign, as for a window partly left of the origin.
  const PlaceRect rect{-20, 35, 640, 480};
  for (const bool maximized : {false, true}) {
    const WindowPlace place{rect, maximized};
    EXPECT_EQ(ParseWindowPlace(FormatWindowPlace(place)), std::optional<WindowPlace>(place))
        << FormatWindowPlace(place);
  }
  EXPECT_EQ(FormatWindowPlace(WindowPlace{rect, false}), "-20 35 640 480");
  EXPECT_EQ(FormatWindowPlace(WindowPlace{rect, true}), "-20 35 640 480 maximized");
  // Near misses, each to be refused whole rather than read in part: too few or too many numbers, a
  // zero or negative size, trailing characters, and the flag alone, misspelt, unseparated or
  // doubled.
  for (const char* text :
       {"", "1 2 3", "1 2 3 4 5", "1 2 0 4", "1 2 3 -4", "a b c d", "1 2 3 4x", "maximized",
        " maximized", "1 2 3 maximized", "1 2 3 4maximized", "1 2 3 4 maximised",
        "1 2 3 4 maximized maximized", "1 2 0 4 maximized"}) {
    EXPECT_EQ(ParseWindowPlace(text), std::nullopt) << '"' << text << '"';
  }
}

// What the window remembers as it closes: where it is, or, while it fills
// the screen, where it was before.
TEST(WindowPlace, RemembersThePlaceBeforeTheWindowFilledTheScreen) {
  const PlaceRect now{0, 0, 1920, 1050};
  const PlaceRect before{100, 80, 700, 560};
  // Only the maximised state is stored. Full screen changes which rectangle is kept, but leaves no
  // flag of its own, so the second-last row expects `before` with false.
  const struct {
    const char* what;
    bool maximized, fullScreen;
    WindowPlace remembered;
  } cases[] = {
      {"as it is", false, false, {now, false}},
      {"maximised", true, false, {before, true}},
      {"full screen", false, true, {before, false}},
      {"maximised, then full screen", true, true, {before, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceToRemember(now, before, c.maximized, c.fullScreen), c.remembered) << c.what;
  }
}

struct PlaceCase {
  const char* what;
  PlaceRect stored;
  std::vector<PlaceRect> screens;
  PlaceRect placed;
};

// Stays in the namespace of PlaceCase, since googletest finds it by argument-dependent lookup.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.what; }

class PlaceOnScreensTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceOnScreensTest, Places) {
  // The minimum of 400x300 holds for every row; "too small" grows from 50x40 to it with its corner
  // unmoved.
  EXPECT_EQ(PlaceOnScreens(GetParam().stored, GetParam().screens, PlaceSize{400, 300}),
            GetParam().placed);
}

// The screens share the edge x = 1920 but differ in height, so a result shows which one was used.
const PlaceRect kLeft{0, 0, 1920, 1050};
const PlaceRect kRight{1920, 0, 1280, 1024};

// Over the edge, the window is pushed back: x = 1920 - 500 = 1420, y = 1050 - 400 = 650. At x =
// 1800 it has 120 columns on the left screen and 380 on the right, so it moves to 1920. On no
// screen, the first in the list counts, here kRight: x = 1920 + 1280 - 500 = 2700, y = 1024 - 400
// = 624.
INSTANTIATE_TEST_SUITE_P(
    Places, PlaceOnScreensTest,
    ::testing::Values(
        PlaceCase{"inside", PlaceRect{100, 80, 500, 400}, {kLeft}, PlaceRect{100, 80, 500, 400}},
        PlaceCase{"too small", PlaceRect{100, 80, 50, 40}, {kLeft}, PlaceRect{100, 80, 400, 300}},
        PlaceCase{"over the edge",
                  PlaceRect{1800, 900, 500, 400},
                  {kLeft},
                  PlaceRect{1420, 650, 500, 400}},
        PlaceCase{
            "above and left", PlaceRect{-300, -50, 500, 400}, {kLeft}, PlaceRect{0, 0, 500, 400}},
        PlaceCase{"larger than the screen",
                  PlaceRect{10, 10, 3000, 2000},
                  {kLeft},
                  PlaceRect{0, 0, 1920, 1050}},
        PlaceCase{"on the second screen",
                  PlaceRect{2000, 100, 500, 400},
                  {kLeft, kRight},
                  PlaceRect{2000, 100, 500, 400}},
        PlaceCase{"mostly on the second screen",
                  PlaceRect{1800, 100, 500, 400},
                  {kLeft, kRight},
                  PlaceRect{1920, 100, 500, 400}},
        PlaceCase{"the second screen unplugged",
                  PlaceRect{2000, 100, 500, 400},
                  {kLeft},
                  PlaceRect{1420, 100, 500, 400}},
        PlaceCase{"on no screen: the primary",
                  PlaceRect{9000, 9000, 500, 400},
                  {kRight, kLeft},
                  PlaceRect{2700, 624, 500, 400}},
        PlaceCase{"no screens known", PlaceRect{5, 6, 50, 40}, {}, PlaceRect{5, 6, 400, 300}}));

}  // namespace
