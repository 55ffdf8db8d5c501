// fretlaned's command line: what each set of arguments asks for, and what a
// wrong one says.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "BoxCommandLine.h"

namespace {

using Action = BoxCommandLine::Action;

// One command line and what parsing it must give. The rows fill the fields by position, so a field
// moved or inserted here shifts the values in each row.
struct LineCase {
  std::vector<std::string> arguments;
  Action action;
  // Empty when no --config was given. An empty name can therefore not stand for a file, and
  // "--config=" is a mistake.
  std::string config;
  // No value means the option was absent, while an empty string means it was given with an empty
  // name. `--output ""` still asks for Choose, so the two must stay apart.
  std::optional<std::string> input;
  std::optional<std::string> output;
  // The bare sentence, without the program's name or a newline, which BoxCommandLineErrorText
  // adds. Empty for a line that is no mistake.
  std::string error;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase. The quotes make an empty argument visible as ''.
void PrintTo(const LineCase& c, std::ostream* os) {
  for (const std::string& argument : c.arguments) *os << '\'' << argument << "' ";
}

class BoxCommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(BoxCommandLineTest, Reads) {
  const BoxCommandLine line = ParseBoxCommandLine(GetParam().arguments);
  EXPECT_EQ(line.action, GetParam().action);
  // Compared before the early return, so a line that parses must also leave the error empty.
  EXPECT_EQ(line.error, GetParam().error);
  // After a mistake the other fields are not compared, so the parser may leave in them what it had
  // read so far, such as the "a" of `--config a --config b`.
  if (line.action == Action::Error) return;
  EXPECT_EQ(line.config, GetParam().config);
  EXPECT_EQ(line.input, GetParam().input);
  EXPECT_EQ(line.output, GetParam().output);
}

const std::optional<std::string> kNone;

// --input and --output make one request, Choose, and may come together in either order, but not
// with --list or --learn; --config goes along with an action, as in `--config c --list`. An option
// that needs a value takes the next argument whatever it looks like. Abbreviations are refused, so
// `--lis` is unrecognized. No name function is passed, so googletest numbers the rows, and a row
// put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Arguments, BoxCommandLineTest,
    ::testing::Values(
        LineCase{{}, Action::Run, "", kNone, kNone, ""},
        LineCase{{"--config", "/etc/f.conf"}, Action::Run, "/etc/f.conf", kNone, kNone, ""},
        LineCase{{"--config=/etc/f.conf"}, Action::Run, "/etc/f.conf", kNone, kNone, ""},
        LineCase{{"--list"}, Action::List, "", kNone, kNone, ""},
        LineCase{{"--config", "c", "--list"}, Action::List, "c", kNone, kNone, ""},
        LineCase{{"--learn"}, Action::Learn, "", kNone, kNone, ""},
        LineCase{{"--input", "Guitar:out"}, Action::Choose, "", "Guitar:out", kNone, ""},
        LineCase{{"--output", "Adapter 24:0"}, Action::Choose, "", kNone, "Adapter 24:0", ""},
        LineCase{{"--input", "a", "--output", "b"}, Action::Choose, "", "a", "b", ""},
        LineCase{{"--output=b", "--input=a"}, Action::Choose, "", "a", "b", ""},
        // An empty name is the window's "(none)".
        LineCase{{"--output", ""}, Action::Choose, "", kNone, "", ""},
        // A name that looks like an option is still the value.
        LineCase{{"--input", "--list"}, Action::Choose, "", "--list", kNone, ""},
        LineCase{{"--help"}, Action::Help, "", kNone, kNone, ""},
        LineCase{{"-h"}, Action::Help, "", kNone, kNone, ""},
        LineCase{{"--version"}, Action::Version, "", kNone, kNone, ""},
        // --help and --version win over anything, mistakes included.
        LineCase{{"--list", "--learn", "--help"}, Action::Help, "", kNone, kNone, ""},
        LineCase{{"--bogus", "--version"}, Action::Version, "", kNone, kNone, ""},
        // Mistakes.
        LineCase{{"--bogus"}, Action::Error, "", kNone, kNone, "unrecognized option '--bogus'"},
        LineCase{{"-x"}, Action::Error, "", kNone, kNone, "unrecognized option '-x'"},
        LineCase{{"--lis"}, Action::Error, "", kNone, kNone, "unrecognized option '--lis'"},
        LineCase{{"extra"}, Action::Error, "", kNone, kNone, "unexpected argument 'extra'"},
        LineCase{{"--config"},
                 Action::Error,
                 "",
                 kNone,
                 kNone,
                 "option '--config' requires an argument"},
        LineCase{
            {"--input"}, Action::Error, "", kNone, kNone, "option '--input' requires an argument"},
        LineCase{{"--config="},
                 Action::Error,
                 "",
                 kNone,
                 kNone,
                 "option '--config' needs a file's name"},
        LineCase{{"--config", "a", "--config", "b"},
                 Action::Error,
                 "",
                 kNone,
                 kNone,
                 "option '--config' given twice"},
        LineCase{{"--input", "a", "--input", "b"},
                 Action::Error,
                 "",
                 kNone,
                 kNone,
                 "option '--input' given twice"},
        LineCase{{"--list=yes"},
                 Action::Error,
                 "",
                 kNone,
                 kNone,
                 "option '--list' doesn't allow an argument"},
        LineCase{{"--list", "--learn"},
                 Action::Error,
                 "",
                 kNone,
                 kNone,
                 "--list, --input/--output and --learn go one at a time"},
        LineCase{{"--list", "--input", "a"},
                 Action::Error,
                 "",
                 kNone,
                 kNone,
                 "--list, --input/--output and --learn go one at a time"},
        LineCase{{"--learn", "--output", "a"},
                 Action::Error,
                 "",
                 kNone,
                 kNone,
                 "--list, --input/--output and --learn go one at a time"}));

TEST(BoxCommandLineText, AMistakeSaysWhereToLook) {
  EXPECT_EQ(BoxCommandLineErrorText("unrecognized option '--bogus'"),
            "fretlaned: unrecognized option '--bogus'\n"
            "Try 'fretlaned --help' for more information.\n");
}

TEST(BoxCommandLineText, TheHelpNamesEveryOption) {
  const std::string help = BoxHelpText();
  // A plain substring search, so the placeholder after an option, such as FILE, is part of what is
  // checked. SIGTERM and MidiSystem are not options but words the help must also contain.
  for (const char* option : {"--config FILE", "--list", "--input NAME", "--output NAME", "--learn",
                             "--help", "--version", "SIGTERM", "MidiSystem"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
