#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The plain rules of MIDI through WinMM, apart from WinMM itself so that
// they are tested everywhere.

// `text` (UTF-16, `size` units at most, ending early at a NUL) as UTF-8. A
// lone surrogate becomes U+FFFD.
std::string Utf8FromUtf16(const char16_t* text, std::size_t size);

// Windows tells two devices of one name apart by a number before the
// second one's name ("2- USB Guitar"). The name without that number, or the
// name itself when it has none.
std::string WithoutCopyNumber(const std::string& name);

// The names to list for devices named `raw`, in the same order: a name met
// again is numbered the way Windows numbers a second device ("2- ", "3- ",
// ...), skipping numbers taken, so that every listed name opens one device.
std::vector<std::string> UniqueDeviceNames(const std::vector<std::string>& raw);

// The channel message packed in a MIM_DATA word (status in the low byte),
// copied to `bytes`; its size, or 0 for a message that is not a channel
// message (system common and realtime messages are not played).
std::size_t UnpackChannelMessage(std::uint32_t packed, unsigned char bytes[3]);
