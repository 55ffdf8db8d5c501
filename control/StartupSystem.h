#pragma once

#include "MidiSystemKind.h"

class Settings;

// The MIDI system the program opens at start-up: the one
// FRETLANE_MIDI_SYSTEM names for this start, or else the choice kept in
// `settings` (StartupMidiSystem decides). A variable that names none is
// ignored, and standard error says so.
MidiSystemKind StartupSystem(const Settings& settings);
