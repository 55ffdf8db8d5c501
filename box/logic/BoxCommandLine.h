#pragma once

#include <optional>
#include <string>
#include <vector>

// What fretlaned's command line asks for:
//   fretlaned [--config FILE] [--list | --input NAME --output NAME | --learn]
// with --input and --output also alone, and --help and --version. An
// option's value comes as the next argument or after '=' ("--config=FILE").
// Long options are written out whole: a service's unit file should read as
// what it does.
struct BoxCommandLine {
  enum class Action {
    Run,     // no option but --config: play until asked to stop
    List,    // print the ports and end
    Choose,  // store --input and/or --output and end
    Learn,   // the two learning steps, from the terminal
    Help,
    Version,
    Error
  };
  Action action = Action::Run;
  // The settings file given with --config; empty for the store's own place.
  std::string config;
  std::optional<std::string> input;
  std::optional<std::string> output;
  // For Error: what was wrong ("unrecognized option '--bogus'").
  std::string error;
};

// Reads the arguments after the program's name. --help and --version end
// the program whatever else is there (the first of them decides); any
// mistake before them is told instead.
BoxCommandLine ParseBoxCommandLine(const std::vector<std::string>& arguments);

// What --help prints.
std::string BoxHelpText();

// The lines a mistake prints on standard error.
std::string BoxCommandLineErrorText(const std::string& error);
