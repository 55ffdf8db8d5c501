#pragma once

// The guitar's facts that the rules and the window share.

// Six strings; string index 0 is string 1, the highest (MIDI channel 1).
inline constexpr int kStringCount = 6;

// Open-string notes of a guitar in standard tuning, string index 0 to 5.
// Every output note is kStandardTuning[string] + fret.
inline constexpr int kStandardTuning[kStringCount] = {64, 59, 55, 50, 45, 40};
// The same tuning as note names (see NoteName.h), the entries' defaults.
inline constexpr const char* kStandardTuningNames[kStringCount] = {"e3", "b2", "g2",
                                                                   "d2", "a1", "e1"};

// Frets 0 to kMaxFret are played; other notes are not on the fretboard.
inline constexpr int kMaxFret = 24;
// Marks a string that is not part of a chord report.
inline constexpr int kNoFret = 255;
