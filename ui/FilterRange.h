#pragma once

#include <wx/string.h>

// The ranges of the note filter's sliders.
inline constexpr int kMaxMinLength = 200;  // ms
inline constexpr int kMaxMinVelocity = 127;

// A stored number as a slider from 0 to `max` shows it: one beyond the
// range is taken as the range's end.
int SliderValue(long stored, int max);

// A stored setting's text as a number: decimal digits, with a sign or
// spaces before them and spaces after them, as the toolkit reads one. A
// number too large or too small for a long is taken as long's end, so that
// every range beyond it takes it as its own end, as it does a number just
// beyond the range. False when the text is no number at all.
bool ParseStoredNumber(const wxString& text, long* value);
