#include "MidiPlatform.h"

PortNaming SystemPortNaming() { return PortNaming::Linux; }

bool SystemsToChoose() { return true; }
