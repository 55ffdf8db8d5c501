// Arbitrary text, any bytes including NUL, into ParseNoteName, checked
// against the rule as written: a letter a-g in either case, an optional
// accidental ('#' or lower-case 'b'), then, if anything follows, a base-10
// integer octave (leading white space and a sign allowed) and nothing after
// it; the note must fit an int.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzCheck.h"
#include "NoteName.h"

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::optional<int> Reference(const std::string& text) {
  static const int kBase[] = {33, 35, 24, 26, 28, 29, 31};
  if (text.empty()) return std::nullopt;
  char letter = text[0];
  if (letter >= 'A' && letter <= 'G') letter = static_cast<char>(letter - 'A' + 'a');
  if (letter < 'a' || letter > 'g') return std::nullopt;
  __int128 note = kBase[letter - 'a'];
  std::size_t at = 1;
  if (text.size() >= 2 && (text[1] == '#' || text[1] == 'b')) {
    note += text[1] == '#' ? 1 : -1;
    at = 2;
  }
  if (at == text.size()) return static_cast<int>(note);

  while (at < text.size() && IsSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t digitsAt = at;
  __int128 octave = 0;
  bool huge = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    octave = octave * 10 + (text[at] - '0');
    if (octave > (static_cast<__int128>(1) << 80)) {
      huge = true;
      octave = static_cast<__int128>(1) << 80;
    }
  }
  if (at == digitsAt || at != text.size()) return std::nullopt;
  if (huge) return std::nullopt;
  note += 12 * (negative ? -octave : octave);
  if (note > INT32_MAX || note < INT32_MIN) return std::nullopt;
  return static_cast<int>(note);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<int> parsed = ParseNoteName(text);
  const std::optional<int> expected = Reference(text);
  FUZZ_CHECK(parsed == expected, "\"%s\" (%zu bytes): parsed %s%d, expected %s%d", text.c_str(),
             size, parsed ? "" : "none ", parsed.value_or(0), expected ? "" : "none ",
             expected.value_or(0));
  return 0;
}
