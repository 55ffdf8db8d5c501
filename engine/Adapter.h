#pragma once

#include <array>
#include <cstddef>

// Open-string notes of a guitar in standard tuning, string index 0 (the
// highest string) to 5. Every output note is kStandardTuning[string] + fret.
inline constexpr int kStandardTuning[6] = {64, 59, 55, 50, 45, 40};

inline constexpr int kStringCount = 6;
inline constexpr int kMaxFret = 24;
// Marks a string that is not part of a chord report.
inline constexpr int kNoFret = 255;

inline constexpr std::size_t kAdapterMessageSize = 8;
using AdapterMessage = std::array<unsigned char, kAdapterMessageSize>;

// F0 08 40 0A 01 ss nn F7: sets string ss (index + 1) to note nn.
AdapterMessage FretMessage(int string, int note);
// F0 08 40 0A 05 ss 6E F7: strikes string ss (index + 1).
AdapterMessage StrikeMessage(int string);
