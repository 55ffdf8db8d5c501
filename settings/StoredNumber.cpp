#include "StoredNumber.h"

#include <cerrno>
#include <cstdlib>

bool ParseStoredNumber(const std::string& text, long* value) {
  std::string digits = text;
  digits.erase(digits.find_last_not_of(" \t\r\n\f\v") + 1);
  if (digits.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // Beyond long's range, strtol gives the end it passed (and ERANGE).
  const long number = std::strtol(digits.c_str(), &end, 10);
  if (end == digits.c_str() || *end != '\0') return false;
  *value = number;
  return true;
}
