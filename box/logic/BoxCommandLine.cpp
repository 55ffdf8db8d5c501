/*
 * Turns the arguments after the program's name into one BoxCommandLine, in a single pass from left
 * to right. Options fill in the settings file and port names or raise a flag, and the flags become
 * an action once the whole line has been read. The first mistake is held rather than returned,
 * because a --help or --version further on still wins over it. The two text functions build what
 * the program prints for help and for a mistake.
 */
#include "BoxCommandLine.h"

#include <utility>

namespace {

using Action = BoxCommandLine::Action;

// Starts from a fresh line, so an Error result carries no port or settings file from the arguments
// read before it.
BoxCommandLine Mistake(std::string error) {
  BoxCommandLine line;
  line.action = Action::Error;
  line.error = std::move(error);
  return line;
}

}  // namespace

BoxCommandLine ParseBoxCommandLine(const std::vector<std::string>& arguments) {
  BoxCommandLine line;
  bool config = false, list = false, learn = false;
  std::optional<BoxCommandLine> mistake;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      line.action = Action::Help;
      return line;
    }
    if (argument == "--version") {
      line.action = Action::Version;
      return line;
    }
    // The first mistake is the one reported: nothing after it is parsed, so values are no longer
    // skipped either, and a "--help" standing where a value would be counts as the option.
    if (mistake) continue;  // a later --help or --version still counts
    std::string name = argument;
    std::optional<std::string> value;
    const std::string::size_type equals = argument.find('=');
    // Splits at the first '=' only, so "--input=a=b" asks for the port "a=b". Arguments without
    // the leading "--" stay whole.
    if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    const bool takesValue = name == "--config" || name == "--input" || name == "--output";
    if (takesValue && !value) {
      if (i + 1 >= arguments.size()) {
        mistake = Mistake("option '" + name + "' requires an argument");
        continue;
      }
      // The next argument is taken as the value whatever it looks like: "--input --list" names a
      // port "--list" and lists nothing. Advancing i keeps the loop from reading it again as an
      // option.
      value = arguments[++i];
    }
    if (!takesValue && value) {
      mistake = Mistake("option '" + name + "' doesn't allow an argument");
      continue;
    }
    if (name == "--config") {
      if (config) {
        mistake = Mistake("option '--config' given twice");
      } else if (value->empty()) {
        mistake = Mistake("option '--config' needs a file's name");
      }
      config = true;
      line.config = *value;
    } else if (name == "--input" || name == "--output") {
      // A reference into `line`, so one branch serves both ports. The optional tells "not given"
      // from an empty name: "--input=" still counts as a choice.
      std::optional<std::string>& port = name == "--input" ? line.input : line.output;
      if (port) mistake = Mistake("option '" + name + "' given twice");
      port = *value;
    } else if (name == "--list") {
      list = true;
    } else if (name == "--learn") {
      // A lone "-" is no option here, so it falls through to the unexpected arguments.
      learn = true;
    } else if (argument.rfind("-", 0) == 0 && argument != "-") {
      mistake = Mistake("unrecognized option '" + argument + "'");
    } else {
      mistake = Mistake("unexpected argument '" + argument + "'");
    }
  }
  if (mistake) return *mistake;
  const bool choose = line.input || line.output;
  // --input and --output together count as one choice, and a repeated --list still counts once.
  // --config is left out of the sum because it goes with each of them.
  if (int(list) + int(learn) + int(choose) > 1)
    return Mistake("--list, --input/--output and --learn go one at a time");
  line.action = list ? Action::List : learn ? Action::Learn : choose ? Action::Choose : Action::Run;
  return line;
}

std::string BoxHelpText() {
  return "Usage: fretlaned [--config FILE] [--list | --input NAME --output NAME | --learn]\n"
         "Play a MIDI guitar into a SysEx guitar receiver, with no window: the program\n"
         "for a small computer between the guitar and the receiver, run as a service.\n"
         "\n"
         "  --config FILE   the settings file (by default the window's own)\n"
         "  --list          print the input ports and the output ports, and end\n"
         "  --input NAME    choose the input port (the guitar), as --list names it\n"
         "  --output NAME   choose the output port (the receiver); each alone, or both\n"
         "  --learn         learn the guitar from a few plucks, as the window's Ctrl+L\n"
         "  --help          show this help and end\n"
         "  --version       print the version and end\n"
         "\n"
         "With no option it plays until SIGTERM or SIGINT, telling each change of its\n"
         "ports on standard error. Only one copy runs per settings file, the window's\n"
         "included. The MIDI system is the window's: the setting MidiSystem (auto, alsa\n"
         "or jack), or for one start FRETLANE_MIDI_SYSTEM=jack. Auto takes the ALSA\n"
         "sequencer when there is one, or else a JACK server.\n";
}

std::string BoxCommandLineErrorText(const std::string& error) {
  return "fretlaned: " + error + "\nTry 'fretlaned --help' for more information.\n";
}
