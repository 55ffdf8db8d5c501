#pragma once

#include <vector>

// A note of the benches' pattern.
struct Note {
  double on;   // seconds from the start of play
  double off;  // seconds from the start of play
  int string;  // 0..5
  int note;    // in standard tuning
};

// `count` notes spread round the strings, one every `interval` seconds plus
// up to `jitter` at random so that they land at every point of a JACK
// period, each released `hold` seconds after it starts. The fret cycles
// 1..12 on each string, so that no two notes in a row on a string are alike
// and none is the open string (whose fret message also marks a release).
// The same seed gives the same notes.
std::vector<Note> NotePattern(int count, double interval, double jitter, double hold,
                              unsigned seed);
