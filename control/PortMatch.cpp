#include "PortMatch.h"

#include <cstddef>

#include "WinMmRules.h"

namespace {

// The length of ALSA's trailing " client:port" numbers in `name`, or 0
// when it has none.
std::size_t AlsaNumbersLength(const std::string& name) {
  std::size_t at = name.size();
  const auto digits = [&] {
    const std::size_t end = at;
    while (at > 0 && name[at - 1] >= '0' && name[at - 1] <= '9') --at;
    return at < end;
  };
  if (!digits() || at == 0 || name[at - 1] != ':') return 0;
  --at;
  if (!digits() || at == 0 || name[at - 1] != ' ') return 0;
  --at;
  return name.size() - at;
}

// The name without the numbers that change when its device comes again
// under `naming`, or empty when it has none.
std::string WithoutChangingNumbers(const std::string& name, PortNaming naming) {
  if (naming == PortNaming::Windows) return WithoutCopyNumber(name);
  const std::size_t numbers = AlsaNumbersLength(name);
  return numbers > 0 ? name.substr(0, name.size() - numbers) : std::string();
}

// The code point of the UTF-8 character at `at` and its length; a byte
// that begins no character is a length of one, and itself.
char32_t Decode(const std::string& text, std::size_t at, std::size_t* length) {
  const auto byte = [&](std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
  };
  const unsigned first = byte(at);
  std::size_t size = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  char32_t code = size == 1 ? first : first & (0x3F >> (size - 1));
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned next = byte(at + i);
    if ((next & 0xC0) != 0x80) {
      size = 1;
      code = first;
      break;
    }
    code = (code << 6) | (next & 0x3F);
  }
  *length = size;
  return code;
}

// A letter as its small letter, for the scripts device names are written
// in; anything else as it is.
char32_t Folded(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c < 0xC0) return c;
  // Latin-1: À to Þ, but not ×.
  if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
  // Latin Extended-A: capitals and small letters take turns.
  if (c >= 0x100 && c <= 0x137) return c | 1;
  if (c >= 0x139 && c <= 0x148) return c % 2 == 1 ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return c | 1;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E) return c % 2 == 1 ? c + 1 : c;
  // Greek, and Cyrillic.
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  return c;
}

template <class Same>
int Find(const std::vector<std::string>& names, Same same) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (same(names[i])) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    std::size_t lengthA = 0;
    std::size_t lengthB = 0;
    if (Folded(Decode(a, i, &lengthA)) != Folded(Decode(b, j, &lengthB))) return false;
    i += lengthA;
    j += lengthB;
  }
  return i == a.size() && j == b.size();
}

bool HasAlsaNumbers(const std::string& name) {
  const std::size_t numbers = AlsaNumbersLength(name);
  return numbers > 0 && numbers < name.size();
}

int MatchPort(const std::vector<std::string>& names, const std::string& stored, PortNaming naming) {
  if (stored.empty()) return -1;
  int found = Find(names, [&](const std::string& name) { return name == stored; });
  if (found < 0)
    found = Find(names, [&](const std::string& name) { return SameIgnoringCase(name, stored); });
  const std::string base = WithoutChangingNumbers(stored, naming);
  if (found < 0 && !base.empty()) {
    found = Find(names, [&](const std::string& name) {
      const std::string other = WithoutChangingNumbers(name, naming);
      return !other.empty() && SameIgnoringCase(other, base);
    });
  }
  return found;
}
