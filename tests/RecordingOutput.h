/*
 * Keeps messages as hex text and chords as fret arrays, each in call order; the order between a
 * message and a chord is not recorded.
 */
#pragma once

#include <array>
#include <string>
#include <vector>

#include "WorkerPass.h"

// Collects what a worker pass sends and reports, for comparison with
// expected byte strings.
class RecordingOutput : public IPassOutput {
 public:
  void Send(const AdapterMessage& message) override { messages.push_back(Hex(message)); }
  void ChordSent(const int frets[6]) override {
    std::array<int, 6> chord;
    // The array parameter is only a pointer, so its six values are copied to outlast the call.
    for (int s = 0; s < 6; ++s) chord[s] = frets[s];
    chords.push_back(chord);
  }

  static std::string Hex(const AdapterMessage& message) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    // Unsigned bytes keep both digit indexes within 0 to 15: 0x90 0x3C gives "90 3C".
    for (unsigned char b : message) {
      if (!text.empty()) text += ' ';
      text += digits[b >> 4];
      text += digits[b & 15];
    }
    return text;
  }

  std::vector<std::string> messages;
  std::vector<std::array<int, 6>> chords;
};
