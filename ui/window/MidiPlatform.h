#pragma once

#include "PortMatch.h"

// What the window does differently on each system's MIDI: one file per
// system (MidiPlatformPosix.cpp, MidiPlatformWindows.cpp).

// How this system's port names change when a device comes again.
PortNaming SystemPortNaming();

// Whether there is a MIDI system to choose: Linux has two (the ALSA
// sequencer and JACK), Windows one (WinMM), whose choice would change
// nothing.
bool SystemsToChoose();
