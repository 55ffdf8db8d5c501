#pragma once

#include <string>
#include <vector>

// What the command line asks for. The program takes two options and no
// other arguments; a long option may be shortened while it stays unique, as
// GNU programs allow.
struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  // For Error: what was wrong, in the usual words ("unrecognized option
  // '--bogus'"), without the program's name.
  std::string error;
};

// Reads the arguments after the program's name. The first option that ends
// the program (help, version or a mistake) decides; "--" ends the options.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The lines a mistake prints on standard error.
std::string CommandLineErrorText(const std::string& error);
