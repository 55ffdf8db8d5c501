#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

class Settings;

// What fretlaned does, each on the MIDI system it starts on (StartupSystem,
// as the window's): the exit status.

// Plays until a stop request (box_signals): the engine fed from the store
// as the window feeds it, the ports kept as the window keeps them (the
// routing), and a line on standard error for each change of state (BoxLog).
int RunBox(Settings& settings);

// Prints the input ports and the output ports, one name a line, as
// --input and --output take them.
int ListPorts(Settings& settings);

// Stores the ports named as the ones chosen, as the window stores a port
// the player chose. `runningCopy` is the process holding the settings'
// lock (0 for none), which takes them up at its next start.
int ChoosePorts(Settings& settings, const std::optional<std::string>& input,
                const std::optional<std::string>& output, pid_t runningCopy);
