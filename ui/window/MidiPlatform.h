#pragma once

#include "PortMatch.h"

// What the window does differently on each system's MIDI: one file per
// system (MidiPlatformPosix.cpp, MidiPlatformWindows.cpp). Whether there is
// a system to choose, SystemBackends tells.

// How this system's port names change when a device comes again.
PortNaming SystemPortNaming();
