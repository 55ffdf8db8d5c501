// Plays a few chords on a JACK MIDI port, as a guitar would, once the
// program's input has connected to it. Used to make the README's
// screenshot; it also offers a receiver port so the output can open.
// With --idle it only offers the two ports until it is stopped.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "support/MidiPorts.h"

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

int main(int argc, char** argv) {
  TestGuitar guitar("Screenshot Guitar");
  TestReceiver receiver("Screenshot Receiver");
  std::printf("ports ready\n");
  std::fflush(stdout);
  if (argc > 1 && std::string(argv[1]) == "--idle") {
    for (;;) Sleep(1000);
  }

  // Wait until the program has opened its input on our guitar port.
  for (int i = 0; i < 400 && JackConnections("Screenshot Guitar:guitar").empty(); ++i) Sleep(50);
  if (JackConnections("Screenshot Guitar:guitar").empty()) {
    std::fprintf(stderr, "nobody connected to the guitar port\n");
    return 1;
  }
  Sleep(300);

  // Open strings (low to high: E2 A2 D3 G3 B3 E4) and frets per chord,
  // string 6 first; -1 leaves a string silent.
  const int open[6] = {40, 45, 50, 55, 59, 64};
  const int chords[][6] = {
      {0, 2, 2, 1, 0, 0},    // E
      {-1, 0, 2, 2, 1, 0},   // Am
      {3, 2, 0, 0, 0, 3},    // G
      {-1, 3, 2, 0, 1, 0},   // C
      {-1, -1, 0, 2, 3, 2},  // D
      {0, 2, 2, 0, 0, 0},    // Em
      {1, 3, 3, 2, 1, 1},    // F
      {-1, 0, 2, 2, 2, 0},   // A
  };
  for (const auto& chord : chords) {
    for (int s = 0; s < 6; ++s) {
      if (chord[s] < 0) continue;
      guitar.NoteOn(6 - s, open[s] + chord[s], 100);  // channel 6 is the lowest string
      Sleep(8);                                       // a strum, low to high
    }
    Sleep(250);
    for (int s = 0; s < 6; ++s) {
      if (chord[s] >= 0) guitar.NoteOff(6 - s, open[s] + chord[s]);
    }
    Sleep(150);
  }
  // A note too soft for the minimum velocity, for the string monitor to
  // show beside the notes that were sent.
  guitar.NoteOn(2, 61, 20);
  Sleep(200);
  guitar.NoteOff(2, 61);
  Sleep(500);
  std::printf("played\n");
  std::fflush(stdout);
  Sleep(3000);
  return 0;
}
