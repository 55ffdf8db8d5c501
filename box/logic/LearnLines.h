#pragma once

#include <string>
#include <vector>

#include "Guitar.h"

// What learning the guitar shows, as a terminal prints it: the window's
// learning step in lines. Plain code.
struct LearnView {
  bool learning = false;
  bool softness = false;            // the second step
  bool canGoOn = false;             // Next would go on (or Skip, in the second step)
  bool noInput = false;             // no input port was open, and nothing was heard
  std::string step;                 // the step's words
  std::string cells[kStringCount];  // what each string heard, lines in one
  std::string message;              // what learning makes of it
};

// The lines that tell what changed from `before` to `now`: a new step with
// what the keys do, each string as it is heard, the message when it
// changes.
std::vector<std::string> LearnLines(const LearnView& before, const LearnView& now);

// What a line typed at the terminal asks for.
enum class LearnKey {
  Done,    // Enter alone: keep what was learned and end
  Next,    // "n": on to the softest notes, or in that step skip it
  Cancel,  // "c" (or Ctrl+C, or the terminal gone): change nothing and end
  Other    // anything else: the keys are told again
};
LearnKey ReadLearnKey(const std::string& line);

// The keys, as a line.
std::string LearnKeysLine(const LearnView& view);
