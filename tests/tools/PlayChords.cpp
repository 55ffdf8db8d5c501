// Plays a few chords on a JACK MIDI port, as a guitar would, once the
// program has connected to it and to the receiver port it also offers, and
// says "played" once the last chord has reached the receiver. Used to make
// the README's screenshot; the ports stay until it is stopped. With --idle
// it only offers the two ports. With --learn, once connected it waits for a
// line on its input (learning has begun), plays the open strings of a
// drop-D guitar on channels 11 to 16, and says "played".
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <iostream>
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

  // Wait until the program listens to our guitar and sends to our receiver:
  // chords played before that would never reach the grid.
  for (const char* port : {"Screenshot Guitar:guitar", "Screenshot Receiver:receiver"}) {
    for (int i = 0; i < 400 && JackConnections(port).empty(); ++i) Sleep(50);
    if (JackConnections(port).empty()) {
      std::fprintf(stderr, "nobody connected to %s\n", port);
      return 1;
    }
  }
  Sleep(300);

  if (argc > 1 && std::string(argv[1]) == "--learn") {
    std::printf("connected\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    // String 6 (d1) to string 1 (e3), low to high.
    const int dropD[6] = {38, 45, 50, 55, 59, 64};
    for (int s = 0; s < 6; ++s) {
      guitar.NoteOn(16 - s, dropD[s], 100);
      Sleep(120);
      guitar.NoteOff(16 - s, dropD[s]);
    }
    Sleep(500);
    std::printf("played\n");
    std::fflush(stdout);
    for (;;) Sleep(1000);
  }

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
      // High up the neck: 12 and 24 in neighbouring columns stay apart.
      {12, 14, 14, 13, 12, 12},  // E at the twelfth fret
      {-1, -1, -1, -1, 22, 24},  // a bend's top notes
  };
  std::size_t before = 0;
  for (const auto& chord : chords) {
    before = receiver.Count();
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
  // The last chord has been sent, so it is on its way to the grid.
  if (!receiver.WaitFor(before + 1, 10)) {
    std::fprintf(stderr, "the last chord did not reach the receiver\n");
    return 1;
  }
  std::printf("played\n");
  std::fflush(stdout);
  // The ports stay until we are stopped: the window is captured as it is
  // while they are there.
  for (;;) Sleep(1000);
}
