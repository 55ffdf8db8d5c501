#pragma once

#include <array>
#include <cstddef>

#include "Guitar.h"

inline constexpr std::size_t kAdapterMessageSize = 8;
using AdapterMessage = std::array<unsigned char, kAdapterMessageSize>;

// F0 08 40 0A 01 ss nn F7: sets string ss (index + 1) to note nn.
AdapterMessage FretMessage(int string, int note);
// F0 08 40 0A 05 ss 6E F7: strikes string ss (index + 1).
AdapterMessage StrikeMessage(int string);
