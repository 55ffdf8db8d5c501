/*
 * Plays a list of port words into an EndedPorts, then asks whether one name is to be left out. A
 * name is out once it is told gone, until it is registered again or a port is renamed to it, so
 * the last word about that name decides.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EndedPorts.h"

namespace {

// What the server told, in order: a port registered (+), gone (-) or
// renamed to a name (>); then whether a name is left out of the lists.
struct Word {
  char what;
  std::string name;
};
struct EndedCase {
  const char* story;
  std::vector<Word> words;
  std::string name;
  bool leftOut;
};

class EndedPortsTest : public ::testing::TestWithParam<EndedCase> {};

TEST_P(EndedPortsTest, LeavesOutWhatWasToldGone) {
  const EndedCase& c = GetParam();
  EndedPorts ended;
  for (const Word& word : c.words) {
    if (word.what == '>') {
      ended.Renamed(word.name);
    } else {
      // Any character but '>' comes here and only '+' counts as registered, so a mistyped one in a
      // row would be told as gone.
      ended.Registered(word.name, word.what == '+');
    }
  }
  EXPECT_EQ(ended.Ended(c.name), c.leftOut) << c.story;
}

// The rename rows differ only in the new name: to A:x it lifts the mark on A:x, to A:y it leaves
// it.
INSTANTIATE_TEST_SUITE_P(
    Words, EndedPortsTest,
    ::testing::Values(
        EndedCase{"a port never told of is listed", {}, "Game:in", false},
        EndedCase{"a port told gone is left out", {{'-', "Game:in"}}, "Game:in", true},
        EndedCase{"only that port", {{'-', "Game:in"}}, "Game:out", false},
        EndedCase{"registered again, it is listed",
                  {{'-', "Game:in"}, {'+', "Game:in"}},
                  "Game:in",
                  false},
        EndedCase{"gone again after it came back",
                  {{'-', "A:x"}, {'+', "A:x"}, {'-', "A:x"}},
                  "A:x",
                  true},
        EndedCase{"another port renamed to its name is listed",
                  {{'-', "A:x"}, {'>', "A:x"}},
                  "A:x",
                  false},
        EndedCase{
            "a rename to another name keeps it out", {{'-', "A:x"}, {'>', "A:y"}}, "A:x", true}));

}  // namespace
