#include "PortName.h"

#include <cstddef>

namespace {

// The length of the UTF-8 character at `at`, or 0 when the byte there does
// not begin one that is whole and well formed.
std::size_t CharacterLength(const std::string& bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
  };
  const unsigned first = byte(at);
  if (first < 0x80) return 1;
  // The range of the second byte, which rules out overlong forms,
  // surrogates and code points beyond U+10FFFF; the later ones are any
  // continuation byte.
  unsigned low = 0x80;
  unsigned high = 0xBF;
  std::size_t length = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  const unsigned second = byte(at + 1);
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    const unsigned next = byte(at + i);
    if (next < 0x80 || next > 0xBF) return 0;
  }
  return length;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool IsUtf8(const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = CharacterLength(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string ShownPortName(const std::string& bytes) {
  if (IsUtf8(bytes)) return bytes;
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(bytes.size() + 8);
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = CharacterLength(bytes, at);
    if (bytes[at] == '\\') {
      shown += "\\\\";
    } else if (length > 0) {
      shown.append(bytes, at, length);
    } else {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
    at += length > 0 ? length : 1;
  }
  return shown;
}

std::string PortNameBytes(const std::string& text) {
  if (text.find('\\') == std::string::npos) return text;
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\') {
      bytes += text[at];
    } else if (at + 1 < text.size() && text[at + 1] == '\\') {
      bytes += '\\';
      at += 1;
    } else if (at + 3 < text.size() && text[at + 1] == 'x' && HexDigit(text[at + 2]) >= 0 &&
               HexDigit(text[at + 3]) >= 0) {
      bytes += static_cast<char>(HexDigit(text[at + 2]) * 16 + HexDigit(text[at + 3]));
      at += 3;
    } else {
      return text;  // a backslash of the name's own
    }
  }
  // Escaped forms are made of names that are not UTF-8 only.
  return IsUtf8(bytes) ? text : bytes;
}
