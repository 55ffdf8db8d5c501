/*
 * Builds a repeatable list of notes from a seeded generator, taking the strings in turn.
 */
#include "Notes.h"

#include <random>

#include "Guitar.h"

std::vector<Note> NotePattern(int count, double interval, double jitter, double hold,
                              unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> spread(0.0, jitter);
  std::vector<Note> notes;
  notes.reserve(count > 0 ? count : 0);
  for (int k = 0; k < count; ++k) {
    const int s = k % kStringCount;
    // With six strings, k = 6 gives string 0 at fret 2, and k = 72 is back at fret 1.
    const int fret = 1 + (k / kStringCount) % 12;
    const double on = k * interval + spread(random);
    notes.push_back(Note{on, on + hold, s, kStandardTuning[s] + fret});
  }
  return notes;
}
