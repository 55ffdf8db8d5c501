#pragma once

#include "Guitar.h"

// A chord report travels from the worker to the window in two integers:
// strings 0 to 2 in bits 0-23 of the first, strings 3 to 5 in bits 0-23 of
// the second, one byte each (a fret, or kNoFret for a string not played).
struct PackedChord {
  int value;
  long extra;
};

PackedChord PackChord(const int frets[kStringCount]);
// The byte of string index `string` (0..5).
int UnpackChord(const PackedChord& chord, int string);
