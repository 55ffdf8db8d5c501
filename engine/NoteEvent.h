#pragma once

// One decoded guitar event waiting in the engine's queue.
struct NoteEvent {
  double time = 0.0;       // engine clock when the message was decoded, seconds
  int string = 0;          // 0..5, MIDI channel minus one (0 is the highest string)
  int fret = 0;            // 0..24; 0 for a release
  int velocity = 0;        // 0..127; 0 for a release
  int note = 0;            // output note in standard tuning; unused for a release
  bool cancelled = false;  // set by the ghost-note filter only
};
