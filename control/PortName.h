#pragma once

#include <optional>
#include <string>

// Port names as the MIDI systems give them are bytes: JACK and the ALSA
// sequencer take any, not only UTF-8. The lists, the status line and the
// settings file show a name as text:
// - a name that is UTF-8 is that text, unchanged;
// - any other shows each byte that is not part of a UTF-8 character as
//   "\xNN" (two lowercase hex digits), and each backslash as "\\", so that
//   it stays readable and can be told back into its bytes.
std::string ShownPortName(const std::string& bytes);

// Whether `bytes` is UTF-8 as the toolkit reads it: no overlong forms, no
// surrogates, nothing beyond U+10FFFF.
bool IsUtf8(const std::string& bytes);

// The bytes a shown name stands for: the name that ShownPortName made it
// from when it is one of its escaped forms (backslashes only in "\xNN" and
// "\\", and the bytes not UTF-8), else the text itself. A UTF-8 name that
// looks like an escaped one ("A\xffB" typed as such) reads back as the
// escaped bytes: the lists tell the two apart by entry, not by this.
std::string PortNameBytes(const std::string& shown);
