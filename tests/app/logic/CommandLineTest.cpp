// The command line: what each argument asks for, and what a wrong one says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"

namespace {

// What the command line asks for, and the words of a mistake.
struct CommandCase {
  // Holds the arguments without the program's name: in the table below a lone 'x' is already an
  // extra operand, and an empty list means Run.
  std::vector<std::string> arguments;
  CommandLine::Action action;
  // Empty in every case whose action is not Error.
  const char* error;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name a failing case by its
// arguments. The empty list prints nothing.
void PrintTo(const CommandCase& c, std::ostream* os) {
  for (const std::string& argument : c.arguments) *os << '\'' << argument << "' ";
}

class CommandLineTest : public ::testing::TestWithParam<CommandCase> {};

// Both fields are compared in every case, so a Help or Version that also carried words of a
// mistake would fail.
TEST_P(CommandLineTest, Reads) {
  const CommandLine line = ParseCommandLine(GetParam().arguments);
  EXPECT_EQ(line.action, GetParam().action);
  EXPECT_EQ(line.error, GetParam().error);
}

using Action = CommandLine::Action;

// A long option may be cut short: '--he' is read as '--help', and '--vers=1' is reported under the
// full name '--version'. After '--' everything is an operand, so '--help' there is a mistake.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(
        CommandCase{{}, Action::Run, ""}, CommandCase{{"--"}, Action::Run, ""},
        CommandCase{{"--help"}, Action::Help, ""}, CommandCase{{"-h"}, Action::Help, ""},
        CommandCase{{"--he"}, Action::Help, ""}, CommandCase{{"--version"}, Action::Version, ""},
        CommandCase{{"--v"}, Action::Version, ""},
        // The first that ends the program decides.
        CommandCase{{"--version", "--help"}, Action::Version, ""},
        CommandCase{{"-h", "--bogus"}, Action::Help, ""}, CommandCase{{"-hx"}, Action::Help, ""},
        // Mistakes, in the words GNU programs use.
        CommandCase{{"--bogus"}, Action::Error, "unrecognized option '--bogus'"},
        CommandCase{{"--help", "x"}, Action::Help, ""},
        CommandCase{{"x", "--help"}, Action::Error, "extra operand 'x'"},
        CommandCase{{"-x"}, Action::Error, "invalid option -- 'x'"},
        CommandCase{{"some-file"}, Action::Error, "extra operand 'some-file'"},
        CommandCase{{"--", "--help"}, Action::Error, "extra operand '--help'"},
        CommandCase{{"-"}, Action::Error, "extra operand '-'"},
        CommandCase{{"--version=2"}, Action::Error, "option '--version' doesn't allow an argument"},
        CommandCase{{"--help=x"}, Action::Error, "option '--help' doesn't allow an argument"},
        CommandCase{{"--vers=1"}, Action::Error, "option '--version' doesn't allow an argument"}));

// The message goes in without program name or line end; the function adds both, and the second
// line.
TEST(CommandLineErrorText, NamesTheProgramAndPointsToTheHelp) {
  EXPECT_EQ(CommandLineErrorText("extra operand 'x'"),
            "fretlane: extra operand 'x'\nTry 'fretlane --help' for more information.\n");
}

}  // namespace
