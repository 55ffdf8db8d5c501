#pragma once

#include <array>
#include <string>
#include <vector>

#include "WorkerPass.h"
#include "support/Hex.h"

// Collects what a worker pass sends and reports, for comparison with
// expected byte strings.
class RecordingOutput : public IPassOutput {
 public:
  void Send(const AdapterMessage& message) override { messages.push_back(Hex(message)); }
  void ChordSent(const int frets[kStringCount]) override {
    std::array<int, kStringCount> chord;
    for (int s = 0; s < kStringCount; ++s) chord[s] = frets[s];
    chords.push_back(chord);
  }

  void NoteHandled(const NoteEvent& event, NoteFate fate) override {
    fates.push_back({event.string, fate, fate == NoteFate::TooSoft ? event.velocity : event.fret});
  }

  struct Handled {
    int string;
    NoteFate fate;
    int value;  // the fret when sent, the velocity when too soft
    bool operator==(const Handled& o) const {
      return string == o.string && fate == o.fate &&
             (fate == NoteFate::TooShort || value == o.value);
    }
  };

  static std::string Hex(const AdapterMessage& message) {
    return HexBytes(message.data(), message.size());
  }

  std::vector<std::string> messages;
  std::vector<std::array<int, kStringCount>> chords;
  std::vector<Handled> fates;
};
