#pragma once

// The guitar's facts that the rules and the window share.

// Six strings; string index 0 is string 1, the highest.
inline constexpr int kStringCount = 6;

// The guitar sends each string on its own MIDI channel: string 1 on the
// first channel (1 to 11, as the player sets it), string 6 five above it.
// Other channels are not strings.
inline constexpr int kMinFirstChannel = 1;
inline constexpr int kMaxFirstChannel = 11;
inline constexpr int kDefaultFirstChannel = 1;

// A first channel as the engine can use it: one outside 1 to 11 is taken
// as the nearer end.
inline int ClampFirstChannel(long channel) {
  return channel < kMinFirstChannel   ? kMinFirstChannel
         : channel > kMaxFirstChannel ? kMaxFirstChannel
                                      : static_cast<int>(channel);
}

// The string index that a channel (0 to 15, the low four bits of the
// status byte) carries, or -1 when the channel is not a string.
inline int StringOfChannel(int channel, int firstChannel) {
  const int string = channel - (ClampFirstChannel(firstChannel) - 1);
  return string >= 0 && string < kStringCount ? string : -1;
}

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
