#include "NoteName.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

std::optional<int> ParseNoteName(const std::string& text) {
  //                          a   b   c   d   e   f   g
  static const int kBase[] = {33, 35, 24, 26, 28, 29, 31};
  if (text.empty()) return std::nullopt;
  const int letter = std::tolower(static_cast<unsigned char>(text[0])) - 'a';
  if (letter < 0 || letter > 6) return std::nullopt;
  long long note = kBase[letter];

  std::size_t octaveAt = 1;
  if (text.size() >= 2 && (text[1] == '#' || text[1] == 'b')) {
    note += text[1] == '#' ? 1 : -1;
    octaveAt = 2;
  }
  if (octaveAt < text.size()) {
    const char* start = text.c_str() + octaveAt;
    char* end = nullptr;
    errno = 0;
    const long octave = std::strtol(start, &end, 10);
    // The whole rest must be the number; an octave so large that the note
    // no longer fits an int is not a note either. The number must run up to
    // the text's real end: a NUL inside the text is something following.
    if (end == start || end != text.c_str() + text.size() || errno == ERANGE) return std::nullopt;
    if (octave > (INT_MAX - note) / 12 || octave < (INT_MIN - note) / 12) return std::nullopt;
    note += 12 * octave;
  }
  return static_cast<int>(note);
}

std::string NoteNameOf(int note) {
  static const char* const kNames[] = {"c",  "c#", "d",  "d#", "e",  "f",
                                       "f#", "g",  "g#", "a",  "a#", "b"};
  // c0 is note 24; octaves below it are negative (floor division).
  const long long fromC0 = static_cast<long long>(note) - 24;
  long long octave = fromC0 / 12;
  long long step = fromC0 % 12;
  if (step < 0) {
    step += 12;
    --octave;
  }
  return kNames[step] + std::to_string(octave);
}
