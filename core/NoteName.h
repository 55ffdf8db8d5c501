#pragma once

#include <optional>
#include <string>

// Parses a note name: a letter a-g in either case, an optional accidental
// ('#' sharp, lower-case 'b' flat) and an optional octave read as a base-10
// integer (leading white space and a sign allowed, nothing may follow).
// c0 is MIDI note 24; so e1 a1 d2 g2 b2 e3 is a guitar in standard tuning.
std::optional<int> ParseNoteName(const std::string& text);

// The name of a note number in the same numbering, sharps for the black
// keys: 40 is "e1", 61 is "c#3", 12 is "c-1".
std::string NoteNameOf(int note);
