/*
 * Prints learning as a terminal sees it, by comparing two snapshots of its state, and reads the
 * keys typed in reply. LearnLines returns only what differs between the snapshots, except that a
 * new step tells everything again. ReadLearnKey trims the typed line first, so stray blanks don't
 * change its meaning.
 */
#include "LearnLines.h"

namespace {

// "channel 11\ne1" as one line: "channel 11, e1".
std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      line += ", ";
    } else {
      line += c;
    }
  }
  return line;
}

// The '\r' goes too, so a line ended with "\r\n" reads like any other. A line of blanks alone
// comes back empty, which ReadLearnKey takes as Enter.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string LearnKeysLine(const LearnView& view) {
  std::string line = "Enter keeps what was learned";
  // Tested before canGoOn, so the second step offers the skip whatever canGoOn says.
  if (view.softness) {
    line += "; n then Enter skips this step, keeping each string's minimum velocity as it was";
  } else if (view.canGoOn) {
    line += "; n then Enter goes on to each string's softest note";
  }
  return line + "; Ctrl+C changes nothing.";
}

std::vector<std::string> LearnLines(const LearnView& before, const LearnView& now) {
  std::vector<std::string> lines;
  if (!now.learning) return lines;
  // Starting to learn counts as a new step, so nothing left in `before` can hide a line.
  const bool newStep = !before.learning || before.softness != now.softness;
  if (newStep || before.step != now.step) lines.push_back(now.step);
  if (newStep || before.canGoOn != now.canGoOn) lines.push_back(LearnKeysLine(now));
  // String 1 first.
  for (int s = 0; s < kStringCount; ++s) {
    // A cell that became empty prints nothing: there is no line for a string being forgotten.
    if (now.cells[s].empty() || (!newStep && now.cells[s] == before.cells[s])) continue;
    lines.push_back("String " + std::to_string(s + 1) + ": " + OneLine(now.cells[s]));
  }
  std::string message = now.message;
  if (message.empty() && now.noInput)
    message = "No input port is open: choose the guitar with fretlaned --input NAME, then play.";
  std::string was = before.message;
  // Puts the same words into the old snapshot as into the new one, so a port that stays closed is
  // told once and not at every comparison.
  if (was.empty() && before.noInput && before.learning)
    was = "No input port is open: choose the guitar with fretlaned --input NAME, then play.";
  if (!message.empty() && (newStep || message != was)) lines.push_back(message);
  return lines;
}

LearnKey ReadLearnKey(const std::string& line) {
  const std::string key = Trimmed(line);
  if (key.empty()) return LearnKey::Done;
  // Apart from the single letters, the words match in lower case only: "NEXT" is Other, and the
  // keys are told again.
  if (key == "n" || key == "N" || key == "next" || key == "skip") return LearnKey::Next;
  if (key == "c" || key == "C" || key == "cancel") return LearnKey::Cancel;
  return LearnKey::Other;
}
