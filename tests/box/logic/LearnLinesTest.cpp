// Learning the guitar as a terminal shows it: the lines each change gets,
// and what a typed line asks for.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "LearnLines.h"

namespace {

// A view while learning runs. The two flags decide the line of keys: neither gives kKeys, canGoOn
// alone kKeysOn, and both kKeysSkip.
LearnView Learning(std::string step, bool softness = false, bool canGoOn = false) {
  LearnView view;
  view.learning = true;
  view.step = std::move(step);
  view.softness = softness;
  view.canGoOn = canGoOn;
  return view;
}

// `string` counts from 0 while the lines count from 1, so index 5 comes out as String 6, and the
// line break in a cell comes out as a comma and a space. The view is taken by value, so calls can
// be nested to fill several cells.
LearnView WithCell(LearnView view, int string, std::string cell) {
  view.cells[string] = std::move(cell);
  return view;
}

LearnView WithMessage(LearnView view, std::string message) {
  view.message = std::move(message);
  return view;
}

const char kFirst[] = "Play each open string once";
const char kSecond[] = "Now pick each string as softly as you still want it heard";
const char kKeys[] = "Enter keeps what was learned; Ctrl+C changes nothing.";
// Told as soon as the view can go on, even though the step's own text has not changed and is not
// repeated.
const char kKeysOn[] =
    "Enter keeps what was learned; n then Enter goes on to each string's softest note; Ctrl+C "
    "changes nothing.";
const char kKeysSkip[] =
    "Enter keeps what was learned; n then Enter skips this step, keeping each string's minimum "
    "velocity as it was; Ctrl+C changes nothing.";
// Told when noInput is set; when it clears again, no line says so.
const char kNoInput[] =
    "No input port is open: choose the guitar with fretlaned --input NAME, then play.";

// LearnLines gets these two views and nothing else, so what is new must show as a difference
// between `before` and `now`.
struct LinesCase {
  const char* name;
  LearnView before;
  LearnView now;
  std::vector<std::string> lines;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class LearnLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LearnLinesTest, TellWhatChanged) {
  EXPECT_EQ(LearnLines(GetParam().before, GetParam().now), GetParam().lines);
}

LearnView NoInput() {
  LearnView view = Learning(kFirst);
  view.noInput = true;
  return view;
}

// The step comes first, then its keys; strings go from 1 upwards. A default LearnView is not
// learning, so TheStart tells the step and the keys in full, while NotLearning, which ends in one,
// tells nothing. A cell that empties gets no line: in TheSecondStep string 1 loses its text, and
// just the new step and its keys are told.
INSTANTIATE_TEST_SUITE_P(
    Changes, LearnLinesTest,
    ::testing::Values(
        LinesCase{"TheStart", LearnView(), Learning(kFirst), {kFirst, kKeys}},
        LinesCase{"TheStartWithNoInput", LearnView(), NoInput(), {kFirst, kKeys, kNoInput}},
        LinesCase{"NothingNew", Learning(kFirst), Learning(kFirst), {}},
        LinesCase{"AStringHeard",
                  Learning(kFirst),
                  WithCell(Learning(kFirst), 5, "channel 6\nd1"),
                  {"String 6: channel 6, d1"}},
        LinesCase{"AStringHeardAgainTheSame",
                  WithCell(Learning(kFirst), 5, "channel 6\nd1"),
                  WithCell(Learning(kFirst), 5, "channel 6\nd1"),
                  {}},
        LinesCase{"AStringHeardOtherwise",
                  WithCell(Learning(kFirst), 5, "channel 6\nf1"),
                  WithCell(WithCell(Learning(kFirst), 5, "channel 6\nd1"), 0, "channel 1\ne3"),
                  {"String 1: channel 1, e3", "String 6: channel 6, d1"}},
        LinesCase{"SixHeardGoesOn",
                  Learning(kFirst),
                  WithMessage(Learning(kFirst, false, true), "The six tunings are set."),
                  {kKeysOn, "The six tunings are set."}},
        LinesCase{"AMessageOnce",
                  WithMessage(Learning(kFirst), "Channel 9 is not a string: not counted."),
                  WithMessage(Learning(kFirst), "Channel 9 is not a string: not counted."),
                  {}},
        LinesCase{"NoInputGoneOnceHeard",
                  NoInput(),
                  WithCell(Learning(kFirst), 0, "channel 1\ne3"),
                  {"String 1: channel 1, e3"}},
        LinesCase{"TheSecondStep",
                  WithCell(Learning(kFirst, false, true), 0, "channel 1\ne3"),
                  Learning(kSecond, true, true),
                  {kSecond, kKeysSkip}},
        LinesCase{"ASoftNote",
                  Learning(kSecond, true, true),
                  WithCell(Learning(kSecond, true, true), 2, "softest 34\nmin 33"),
                  {"String 3: softest 34, min 33"}},
        LinesCase{"NotLearning", Learning(kFirst), LearnView(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// `typed` holds the line without a newline, but blanks or a carriage return may still surround the
// word.
struct KeyCase {
  const char* typed;
  LearnKey key;
};

class LearnKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(LearnKeyTest, Reads) { EXPECT_EQ(ReadLearnKey(GetParam().typed), GetParam().key); }

// An empty line is an answer too, Done, and so is one with just a blank and a carriage return.
// Words are matched whole once trimmed: "n" goes on, but "nn" is Other, so a key hit twice does
// not move to the next step.
INSTANTIATE_TEST_SUITE_P(
    Typed, LearnKeyTest,
    ::testing::Values(KeyCase{"", LearnKey::Done}, KeyCase{" \r", LearnKey::Done},
                      KeyCase{"n", LearnKey::Next}, KeyCase{"N", LearnKey::Next},
                      KeyCase{" next ", LearnKey::Next}, KeyCase{"skip", LearnKey::Next},
                      KeyCase{"c", LearnKey::Cancel}, KeyCase{"cancel", LearnKey::Cancel},
                      KeyCase{"y", LearnKey::Other}, KeyCase{"nn", LearnKey::Other}));

}  // namespace
