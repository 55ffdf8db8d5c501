#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

class Settings;
class SettingsLock;

// What fretlaned does, each on the MIDI system it starts on (StartupSystem,
// as the window's): the exit status.

// Plays until a stop request (box_signals): the engine fed from the store
// as the window feeds it, the ports kept as the window keeps them (the
// routing), and a line on standard error for each change of state (BoxLog).
// A terminal may learn the guitar meanwhile, through a socket beside the
// settings' lock (`lock`, held), LearnSocketPath.
int RunBox(Settings& settings, const SettingsLock& lock);

// fretlaned --learn with no copy running on the settings file (`lock`
// held): plays as RunBox, with nothing sent, while this terminal learns the
// guitar; ends when learning does. 130 when it was cancelled (Ctrl+C).
int LearnHere(Settings& settings, const SettingsLock& lock);

// fretlaned --learn beside a running copy (`lock` busy): this terminal
// learns through it, relaying what is typed and what it says.
int LearnThroughRunningCopy(const SettingsLock& lock);

// Where the copy holding `lock` hears terminals that learn: beside it,
// its name with ".learn" for ".lock".
std::string LearnSocketPath(const SettingsLock& lock);

// Prints the input ports and the output ports, one name a line, as
// --input and --output take them.
int ListPorts(Settings& settings);

// Stores the ports named as the ones chosen, as the window stores a port
// the player chose. `runningCopy` is the process holding the settings'
// lock (0 for none), which takes them up at its next start.
int ChoosePorts(Settings& settings, const std::optional<std::string>& input,
                const std::optional<std::string>& output, pid_t runningCopy);
