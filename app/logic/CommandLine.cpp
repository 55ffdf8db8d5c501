/*
 * Turns the arguments into one action, or into an error with its text. ParseCommandLine walks them
 * in order and hands long options to ReadLongOption, which looks them up in kLongOptions. Only the
 * first "--" lets the walk go on; any other argument settles the result at once. Nothing is
 * printed here, and no state is kept between calls.
 */
#include "CommandLine.h"

#include <cstddef>

namespace {

struct LongOption {
  const char* name;
  CommandLine::Action action;
};

const LongOption kLongOptions[] = {{"help", CommandLine::Action::Help},
                                   {"version", CommandLine::Action::Version}};

CommandLine Error(std::string text) {
  CommandLine line;
  line.action = CommandLine::Action::Error;
  line.error = std::move(text);
  return line;
}

CommandLine Do(CommandLine::Action action) {
  CommandLine line;
  line.action = action;
  return line;
}

// "--name" or "--name=value"; `body` is what follows the dashes.
CommandLine ReadLongOption(const std::string& argument) {
  const std::string body = argument.substr(2);
  const std::size_t equals = body.find('=');
  const std::string name = body.substr(0, equals);
  const LongOption* found = nullptr;
  int matches = 0;
  // An exact name wins at once. Otherwise each name that begins with the given text counts:
  // "--ver" finds version, while "--=x" has an empty name, fits both and is ambiguous.
  for (const LongOption& option : kLongOptions) {
    if (name == option.name) {
      found = &option;
      matches = 1;
      break;
    }
    if (std::string(option.name).compare(0, name.size(), name) == 0) {
      found = &option;
      ++matches;
    }
  }
  if (matches == 0) return Error("unrecognized option '" + argument + "'");
  if (matches > 1) return Error("option '" + argument + "' is ambiguous");
  // Checked after the lookup, so the message gives the full name: "--he=1" is reported as
  // '--help'.
  if (equals != std::string::npos) {
    return Error("option '--" + std::string(found->name) + "' doesn't allow an argument");
  }
  return Do(found->action);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  bool options = true;
  for (const std::string& argument : arguments) {
    if (options && argument == "--") {
      options = false;
    } else if (options && argument.size() > 2 && argument.compare(0, 2, "--") == 0) {
      const CommandLine line = ReadLongOption(argument);
      if (line.action != CommandLine::Action::Run) return line;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      // Short options may be run together, but -h, the only one, ends the
      // program: what follows it is never read.
      if (argument[1] != 'h') return Error(std::string("invalid option -- '") + argument[1] + "'");
      return Do(CommandLine::Action::Help);
    } else {
      // A lone "-" ends up here, as does "--help" after "--".
      return Error("extra operand '" + argument + "'");
    }
  }
  // Reached with no arguments or just "--": the default action, Run.
  return {};
}

std::string CommandLineErrorText(const std::string& error) {
  return "fretlane: " + error + "\nTry 'fretlane --help' for more information.\n";
}
