/*
 * Fixes port naming to the Linux scheme, with no run-time detection.
 */
#include "MidiPlatform.h"

PortNaming SystemPortNaming() { return PortNaming::Linux; }
