#pragma once

#include <string>

#include "Direction.h"
#include "MidiSystemKind.h"

// The "MidiSystem" setting and the ports remembered for each system.

// The setting's key, and the environment variable that overrides it for
// one start.
inline constexpr char kMidiSystemKey[] = "MidiSystem";
inline constexpr char kMidiSystemVariable[] = "FRETLANE_MIDI_SYSTEM";

// The value stored for `kind`: "auto", "alsa" or "jack".
const char* MidiSystemValue(MidiSystemKind kind);
// A stored or given value back (case and surrounding spaces ignored);
// false for anything else.
bool ParseMidiSystem(const std::string& text, MidiSystemKind* kind);
// The entries of the window's choice, in the order of MidiSystemKind
// (`WinMm`, last, is none).
inline constexpr const char* kMidiSystemLabels[] = {"Auto", "ALSA", "JACK"};

// The system to open at start-up: the environment's value when it is one,
// else the stored one when it is one, else `Auto`. `warning` gets a line
// for standard error when the environment's value is none of them.
MidiSystemKind StartupMidiSystem(const std::string& stored, const char* environment,
                                 std::string* warning);

// What the status line says while the system asked for does not answer.
std::string AbsentSystemText(MidiSystemKind wanted);
// What it says while the system our client is on (`Alsa` or `Jack`) is
// there but holds the opening of our client.
std::string HeldSystemText(MidiSystemKind system);

// The store key of the port remembered for a direction on `system`
// ("AlsaInputPort", "JackOutputPort", ...). `Auto` has the keys of earlier
// versions, "InputPort" and "OutputPort", which served whichever system ran;
// so has `WinMm`.
std::string PortKey(MidiSystemKind system, Direction direction);

// The port remembered for a direction on `system`, from what the store has
// under the system's own key (`own`, when `hasOwn`) and under the earlier
// key (`old`, when `hasOld`): the system's own when there is one; else the
// earlier one when it names a port of that system (sequencer names end in
// the client and port numbers, JACK names do not) or is empty (the player's
// "(none)"). False when nothing is remembered for it.
bool RememberedPort(MidiSystemKind system, bool hasOwn, const std::string& own, bool hasOld,
                    const std::string& old, std::string* name);
