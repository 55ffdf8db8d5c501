// fretlaned's log: the line each change of state gets, none while nothing
// changes, and counts of drops at most once a minute, on a fake clock.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "BoxLog.h"

namespace {

// One thing the log is told, and the line it answers with ("" for none).
struct Step {
  // The kind picks the BoxLog method the test calls, and so which of the fields below count; the
  // others keep their defaults and are not read.
  enum Kind { Status, System, Connected, Saved, Edited, Dropped, Wake } kind = Status;
  // Read for Status and Connected; the log keeps the two directions apart.
  Direction direction = Direction::Input;
  std::string text;  // status, system status, port name, or save error
  bool flag = true;  // chosen, opened, saved, edited
  BoxLog::Drop drop = BoxLog::Drop::Notes;
  // The running total since the start, not the number of new drops: 5 after 1 means four more.
  unsigned long long total = 0;
  // Seconds on the fake clock, read for Dropped and Wake. The steps of a script give it in rising
  // order.
  double now = 0;
  std::string line;
};

// `chosen` tells whether a port is chosen for that direction. Without one, the log adds a hint
// that names fretlaned --list; with one, the status is the whole line.
Step StatusStep(Direction d, std::string text, bool chosen, std::string line) {
  Step s;
  s.kind = Step::Status;
  s.direction = d;
  s.text = std::move(text);
  s.flag = chosen;
  s.line = std::move(line);
  return s;
}
Step SystemStep(std::string text, std::string line) {
  Step s;
  s.kind = Step::System;
  s.text = std::move(text);
  s.line = std::move(line);
  return s;
}
// `opened` is false for a try that did not connect. The first success in a direction reads
// Connected and later ones Reconnected, even to another port; a failed try before the first
// success does not turn it into Reconnected.
Step ConnectedStep(Direction d, std::string name, bool opened, std::string line) {
  Step s;
  s.kind = Step::Connected;
  s.direction = d;
  s.text = std::move(name);
  s.flag = opened;
  s.line = std::move(line);
  return s;
}
// A failed save carries its reason in `error`. The same reason again gets no line, another reason
// does, and a success is told only when it ends a failure.
Step SavedStep(bool saved, std::string error, std::string line) {
  Step s;
  s.kind = Step::Saved;
  s.flag = saved;
  s.text = std::move(error);
  s.line = std::move(line);
  return s;
}
// A false is more than silence: after it the next true gets its line again, while a true straight
// after a true gets none.
Step EditedStep(bool edited, std::string line) {
  Step s;
  s.kind = Step::Edited;
  s.flag = edited;
  s.line = std::move(line);
  return s;
}
Step DroppedStep(BoxLog::Drop drop, unsigned long long total, double now, std::string line) {
  Step s;
  s.kind = Step::Dropped;
  s.drop = drop;
  s.total = total;
  s.now = now;
  s.line = std::move(line);
  return s;
}
// A wake-up at `now`, and the lines it answers with, joined by "|".
Step WakeStep(double now, std::string lines) {
  Step s;
  s.kind = Step::Wake;
  s.now = now;
  s.line = std::move(lines);
  return s;
}

// A sequence played into one fresh BoxLog, since what a step must answer depends on the steps
// before it.
struct Script {
  // Becomes part of the test's name, so it takes letters and digits but no spaces, and no two
  // scripts may share one.
  const char* name;
  std::vector<Step> steps;
  // -1 when no count is waiting. In ACountWaits a count told at 10 holds back the next for 60
  // seconds, so the 3 at 20 stays unsaid and is due at 70.
  double dueAtEnd;  // DueAt() after the last step
};

void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

class BoxLogTest : public ::testing::TestWithParam<Script> {};

TEST_P(BoxLogTest, SaysEachChangeOnce) {
  // Made once for the script and not for each step, because its memory of what was already said is
  // what the steps test.
  BoxLog log;
  int number = 0;
  for (const Step& step : GetParam().steps) {
    ++number;
    std::string line;
    switch (step.kind) {
      case Step::Status:
        line = log.Status(step.direction, step.text, step.flag);
        break;
      case Step::System:
        line = log.SystemStatus(step.text);
        break;
      case Step::Connected:
        line = log.Connected(step.direction, step.text, step.flag);
        break;
      case Step::Saved:
        // The path is fixed here and in the Edited case below, and it is written out in the
        // expected lines of Saves and EditsOnce, so they have to change together.
        line = log.Saved(step.flag, "/etc/fretlane/Fretlane.conf", step.text);
        break;
      case Step::Edited:
        line = log.Edited(step.flag, "/etc/fretlane/Fretlane.conf");
        break;
      case Step::Dropped:
        line = log.Dropped(step.drop, step.total, step.now);
        break;
      case Step::Wake:
        // One wake-up can release several kinds of drops, so the lines are joined with a bar
        // between them and none in front. No lines at all leave the string empty, which matches a
        // step that expects silence.
        for (const std::string& one : log.Wake(step.now)) line += (line.empty() ? "" : "|") + one;
        break;
    }
    // A mismatch does not stop the script, so later steps are still checked; the number, counted
    // from 1, tells which step it was.
    EXPECT_EQ(line, step.line) << "step " << number;
  }
  // Compared exactly, which the whole numbers used as times allow.
  EXPECT_EQ(log.DueAt(), GetParam().dueAtEnd);
}

const Direction In = Direction::Input;
const Direction Out = Direction::Output;
const char kGone[] = "Output port 'Adapter:in' is gone; waiting for it";
const char kNoOutput[] = "No output port chosen; nothing is sent";
// What the log answers when it is told kNoOutput with no port chosen: the same words, then the
// hint.
const char kNoOutputLine[] =
    "No output port chosen; nothing is sent. See fretlaned --list, then choose one with "
    "fretlaned --output NAME";
// The tail after the count and its noun. The rows begin with a std::string because two character
// arrays cannot be added with +.
const char kNotes[] = " dropped since the start: they came faster than they could be taken";

// After a failed try the port's own error status is silent, as the failure was already told. In
// DropsAtMostOnceAMinute the 1 is told at 100, so 5 and 9 wait until 160, and the wake-up then
// tells the latest total, 9, rather than each count. In TheKindsApart notes are due at 70 and
// sends at 75, so one wake-up at 75 tells both, notes first. A total equal to or below the one
// told gets no line however late it comes.
INSTANTIATE_TEST_SUITE_P(
    Scripts, BoxLogTest,
    ::testing::Values(
        Script{"ConnectedThenGoneThenBack",
               {ConnectedStep(Out, "Adapter:in", true, "Connected the output to 'Adapter:in'"),
                StatusStep(Out, "", true, ""), StatusStep(Out, kGone, true, kGone),
                // Told again while nothing changed: nothing.
                StatusStep(Out, kGone, true, ""),
                ConnectedStep(Out, "Adapter:in", true, "Reconnected the output to 'Adapter:in'"),
                ConnectedStep(Out, "Adapter:in", true, ""), StatusStep(Out, "", true, ""),
                StatusStep(Out, kGone, true, kGone)},
               -1},
        Script{"NothingChosenOnceNamingList",
               {StatusStep(Out, kNoOutput, false, kNoOutputLine),
                StatusStep(Out, kNoOutput, false, ""),
                StatusStep(In, "No MIDI input port at all: connect the guitar", false,
                           "No MIDI input port at all: connect the guitar. See fretlaned --list, "
                           "then choose one with fretlaned --input NAME"),
                // A port is chosen and awaited: a change.
                StatusStep(Out, "Output port 'Adapter:in' is gone; waiting for it", true,
                           "Output port 'Adapter:in' is gone; waiting for it")},
               -1},
        Script{"APortThatDoesNotConnect",
               {ConnectedStep(In, "Guitar:out", false,
                              "Input port 'Guitar:out' did not connect; trying it again"),
                // Its status says the same: not told again, nor the retries.
                StatusStep(In, "Error: Unable to open input port", true, ""),
                ConnectedStep(In, "Guitar:out", false, ""),
                ConnectedStep(In, "Guitar:out", true, "Connected the input to 'Guitar:out'"),
                StatusStep(In, "", true, "")},
               -1},
        Script{"AnotherPortIsAChange",
               {ConnectedStep(In, "Guitar:out", true, "Connected the input to 'Guitar:out'"),
                ConnectedStep(In, "Other:out", true, "Reconnected the input to 'Other:out'")},
               -1},
        Script{"TheDirectionsApart",
               {ConnectedStep(In, "Guitar:out", true, "Connected the input to 'Guitar:out'"),
                ConnectedStep(Out, "Adapter:in", true, "Connected the output to 'Adapter:in'")},
               -1},
        Script{"TheSystem",
               {SystemStep("No ALSA sequencer and no JACK server found",
                           "No ALSA sequencer and no JACK server found"),
                SystemStep("No ALSA sequencer and no JACK server found", ""), SystemStep("", ""),
                SystemStep("No ALSA sequencer and no JACK server found",
                           "No ALSA sequencer and no JACK server found")},
               -1},
        Script{"Saves",
               {SavedStep(true, "", ""),
                SavedStep(false, "Permission denied",
                          "Could not save the settings to /etc/fretlane/Fretlane.conf: "
                          "Permission denied; they are kept until a save works"),
                SavedStep(false, "Permission denied", ""),
                SavedStep(false, "No space left on device",
                          "Could not save the settings to /etc/fretlane/Fretlane.conf: "
                          "No space left on device; they are kept until a save works"),
                SavedStep(true, "", "Settings saved to /etc/fretlane/Fretlane.conf again"),
                SavedStep(true, "", "")},
               -1},
        Script{"EditsOnce",
               {EditedStep(false, ""),
                EditedStep(true,
                           "Settings file /etc/fretlane/Fretlane.conf edited outside fretlaned: "
                           "its edits are kept for the next start"),
                EditedStep(true, ""),
                // The store and the file agree again; a new edit is told.
                EditedStep(false, ""),
                EditedStep(true,
                           "Settings file /etc/fretlane/Fretlane.conf edited outside fretlaned: "
                           "its edits are kept for the next start")},
               -1},
        Script{"DropsAtMostOnceAMinute",
               {DroppedStep(BoxLog::Drop::Notes, 1, 100, std::string("1 note") + kNotes),
                DroppedStep(BoxLog::Drop::Notes, 5, 110, ""),
                DroppedStep(BoxLog::Drop::Notes, 9, 150, ""), WakeStep(159.9, ""),
                WakeStep(160, std::string("9 notes") + kNotes),
                // A count told stays told.
                WakeStep(300, ""),
                // Long after: at once.
                DroppedStep(BoxLog::Drop::Notes, 10, 400, std::string("10 notes") + kNotes)},
               -1},
        Script{"ACountWaits",
               {DroppedStep(BoxLog::Drop::Sends, 2, 10,
                            "2 messages to the receiver lost since the start"),
                DroppedStep(BoxLog::Drop::Sends, 3, 20, "")},
               70},
        Script{"TheKindsApart",
               {DroppedStep(BoxLog::Drop::Notes, 1, 10, std::string("1 note") + kNotes),
                DroppedStep(BoxLog::Drop::Sends, 1, 15,
                            "1 message to the receiver lost since the start"),
                DroppedStep(BoxLog::Drop::Notes, 2, 20, ""),
                DroppedStep(BoxLog::Drop::Sends, 4, 30, ""),
                WakeStep(75, std::string("2 notes") + kNotes + "|" +
                                 "4 messages to the receiver lost since the start")},
               -1},
        Script{"ATotalNoHigherIsNoNews",
               {DroppedStep(BoxLog::Drop::Notes, 3, 10, std::string("3 notes") + kNotes),
                DroppedStep(BoxLog::Drop::Notes, 3, 100, ""),
                DroppedStep(BoxLog::Drop::Notes, 2, 200, "")},
               -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
