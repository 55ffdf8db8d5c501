#pragma once

#include <cstddef>
#include <string>

// Bytes as upper-case hex pairs separated by spaces: "F0 08 40".
inline std::string HexBytes(const unsigned char* bytes, std::size_t size) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    if (i) text += ' ';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}
