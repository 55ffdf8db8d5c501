#pragma once

#include <cstdint>

// One decoded guitar event waiting in the engine's queue.
struct NoteEvent {
  double time = 0.0;         // engine clock when the message was decoded, seconds
  int string = 0;            // 0..5, string index (0 is the highest string)
  int fret = 0;              // 0..24; 0 for a release
  int velocity = 0;          // 0..127; 0 for a release
  int note = 0;              // output note in standard tuning; unused for a release
  bool cancelled = false;    // set by the ghost-note filter only
  std::uint32_t serial = 0;  // the note's number in the string monitor (NoteMonitor)
};

// What became of an incoming note, as the string monitor shows it.
enum class NoteFate : std::uint8_t {
  None,        // nothing came in yet
  Held,        // came in, held back for the input delay
  Sent,        // played: its fret and strike messages went out
  TooShort,    // dropped as a ghost note: the string moved on within the delay
  TooSoft,     // dropped: velocity not above the string's minimum
  BelowOpen,   // below the string's open note
  AboveTop,    // above the last fret
  NotAString,  // on a channel that is not a string
  Learning     // heard while the guitar is being learned: not sent
};

// A note-on as it came in, for learning the guitar: its channel (0 to 15),
// note and velocity (above 0).
struct HeardNote {
  std::uint8_t channel = 0;
  std::uint8_t note = 0;
  std::uint8_t velocity = 0;
};
