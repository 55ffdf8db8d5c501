// Another program for the tests: makes COUNT MIDI ports in whichever MIDI
// system the tests run in and removes them again, without end, until it is
// killed.
//   churn_ports COUNT
#include <cstdlib>

#include "support/MidiWorld.h"

int main(int argc, char** argv) { ChurnPorts(argc > 1 ? std::atoi(argv[1]) : 50); }
