#pragma once

// The ranges of the note filter's sliders.
inline constexpr int kMaxMinLength = 200;  // ms
inline constexpr int kMaxMinVelocity = 127;

// A stored number as a slider from 0 to `max` shows it: one beyond the
// range is taken as the range's end.
int SliderValue(long stored, int max);
