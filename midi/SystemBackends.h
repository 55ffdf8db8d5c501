#pragma once

#include "MidiBackend.h"

// The MIDI systems of this machine: the ALSA sequencer and JACK servers
// (SystemBackendsPosix.cpp), or on Windows WinMM (SystemBackendsWindows.cpp).
MidiBackendFactory& SystemBackends();

// Whether there is a MIDI system to choose: Linux has two (the ALSA
// sequencer and JACK), Windows one.
bool SystemsToChoose();
