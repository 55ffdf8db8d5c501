/*
 * Packs each fret into one byte and reads it back as 0 to 255: string 4 is bits 8-15 of `extra`.
 */
#include "ChordPacking.h"

PackedChord PackChord(const int frets[kStringCount]) {
  PackedChord chord{0, 0};
  for (int s = 0; s < 3; ++s) {
    chord.value |= (frets[s] & 0xFF) << (8 * s);
    chord.extra |= static_cast<long>(frets[s + 3] & 0xFF) << (8 * s);
  }
  return chord;
}

int UnpackChord(const PackedChord& chord, int string) {
  const long word = string < 3 ? chord.value : chord.extra;
  return static_cast<int>((word >> (8 * (string % 3))) & 0xFF);
}
