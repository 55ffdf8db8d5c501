// The window's place, stored and taken back on the screens there are.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "WindowPlace.h"

namespace {

TEST(WindowPlace, ReadsBackWhatItWritesAndNothingElse) {
  const wxRect rect(-20, 35, 640, 480);
  for (const bool maximized : {false, true}) {
    const WindowPlace place{rect, maximized};
    EXPECT_EQ(ParseWindowPlace(FormatWindowPlace(place)), std::optional<WindowPlace>(place))
        << FormatWindowPlace(place);
  }
  EXPECT_EQ(FormatWindowPlace(WindowPlace{rect, false}), "-20 35 640 480");
  EXPECT_EQ(FormatWindowPlace(WindowPlace{rect, true}), "-20 35 640 480 maximized");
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
  const wxRect now(0, 0, 1920, 1050);
  const wxRect before(100, 80, 700, 560);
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
  wxRect stored;
  std::vector<wxRect> screens;
  wxRect placed;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.what; }

class PlaceOnScreensTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceOnScreensTest, Places) {
  EXPECT_EQ(PlaceOnScreens(GetParam().stored, GetParam().screens, wxSize(400, 300)),
            GetParam().placed);
}

const wxRect kLeft(0, 0, 1920, 1050);
const wxRect kRight(1920, 0, 1280, 1024);

INSTANTIATE_TEST_SUITE_P(
    Places, PlaceOnScreensTest,
    ::testing::Values(
        PlaceCase{"inside", wxRect(100, 80, 500, 400), {kLeft}, wxRect(100, 80, 500, 400)},
        PlaceCase{"too small", wxRect(100, 80, 50, 40), {kLeft}, wxRect(100, 80, 400, 300)},
        PlaceCase{
            "over the edge", wxRect(1800, 900, 500, 400), {kLeft}, wxRect(1420, 650, 500, 400)},
        PlaceCase{"above and left", wxRect(-300, -50, 500, 400), {kLeft}, wxRect(0, 0, 500, 400)},
        PlaceCase{"larger than the screen",
                  wxRect(10, 10, 3000, 2000),
                  {kLeft},
                  wxRect(0, 0, 1920, 1050)},
        PlaceCase{"on the second screen",
                  wxRect(2000, 100, 500, 400),
                  {kLeft, kRight},
                  wxRect(2000, 100, 500, 400)},
        PlaceCase{"mostly on the second screen",
                  wxRect(1800, 100, 500, 400),
                  {kLeft, kRight},
                  wxRect(1920, 100, 500, 400)},
        PlaceCase{"the second screen unplugged",
                  wxRect(2000, 100, 500, 400),
                  {kLeft},
                  wxRect(1420, 100, 500, 400)},
        PlaceCase{"on no screen: the primary",
                  wxRect(9000, 9000, 500, 400),
                  {kRight, kLeft},
                  wxRect(2700, 624, 500, 400)},
        PlaceCase{"no screens known", wxRect(5, 6, 50, 40), {}, wxRect(5, 6, 400, 300)}));

}  // namespace
