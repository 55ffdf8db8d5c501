/*
 * Constant answers for Windows: its own port naming, and no systems to choose between.
 */
#include "MidiPlatform.h"

PortNaming SystemPortNaming() { return PortNaming::Windows; }

bool SystemsToChoose() { return false; }
