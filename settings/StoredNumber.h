#pragma once

#include <string>

// A stored setting's text as a number: decimal digits, with a sign or
// spaces before them and spaces after them, as the toolkit reads one. A
// number too large or too small for a long is taken as long's end, so that
// every range beyond it takes it as its own end, as it does a number just
// beyond the range. False when the text is no number at all.
bool ParseStoredNumber(const std::string& text, long* value);
