/*
 * Converts what WinMM hands over: UTF-16 text to UTF-8, repeated device names to distinct ones,
 * and packed message words to MIDI bytes. The functions keep nothing between calls.
 * UniqueDeviceNames relies on WithoutCopyNumber to find the name that a new number goes in front
 * of.
 */
#include "WinMmRules.h"

#include <algorithm>

namespace {

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string Utf8FromUtf16(const char16_t* text, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size && text[i] != 0; ++i) {
    const char16_t unit = text[i];
    if (IsHigh(unit) && i + 1 < size && IsLow(text[i + 1])) {
      // Each half carries ten bits, counted from 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200
      // = 0x1F600.
      const char32_t code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                            (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      AppendUtf8(out, code);
      ++i;
    } else if (IsHigh(unit) || IsLow(unit)) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::string WithoutCopyNumber(const std::string& name) {
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  // At least one digit, then "- ", then a name.
  if (digits == 0 || name.compare(digits, 2, "- ") != 0 || name.size() == digits + 2) return name;
  return name.substr(digits + 2);
}

std::vector<std::string> UniqueDeviceNames(const std::vector<std::string>& raw) {
  std::vector<std::string> names;
  names.reserve(raw.size());
  const auto taken = [&](const std::string& name) {
    // The raw names count as taken too, so a number borne by a device further on is not given
    // away: "A", "A", "2- A" becomes "A", "3- A", "2- A".
    return std::find(names.begin(), names.end(), name) != names.end() ||
           std::find(raw.begin(), raw.end(), name) != raw.end();
  };
  for (const std::string& name : raw) {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
      continue;
    }
    // Numbering starts from the bare name, so a second "2- USB" becomes "3- USB" and not "2- 2-
    // USB".
    const std::string base = WithoutCopyNumber(name);
    std::string numbered;
    for (int copy = 2;; ++copy) {
      numbered = std::to_string(copy) + "- " + base;
      if (!taken(numbered)) break;
    }
    names.push_back(numbered);
  }
  return names;
}

std::size_t UnpackChannelMessage(std::uint32_t packed, unsigned char bytes[3]) {
  const unsigned char status = static_cast<unsigned char>(packed & 0xFF);
  // `bytes` is left untouched when the result is 0.
  if (status < 0x80 || status >= 0xF0) return 0;
  bytes[0] = status;
  bytes[1] = static_cast<unsigned char>((packed >> 8) & 0x7F);
  bytes[2] = static_cast<unsigned char>((packed >> 16) & 0x7F);
  // Program change and channel pressure carry one data byte.
  const unsigned char kind = status & 0xF0;
  // All three bytes were written even when the size is 2, so the caller's buffer must hold three.
  // The word 0x644090 gives 90 40 64 and size 3.
  return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}
