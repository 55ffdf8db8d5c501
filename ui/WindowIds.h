#pragma once

// The ids of the window's controls and its status slots. The window and its
// panels share one set, so that every control can be found by its id from
// the window.
struct WindowIds {
  enum {
    ID_INPUT_PORT = 0,
    ID_OUTPUT_PORT = 1,
    ID_TUNING_FIRST = 2,  // string index 0; index i has id 2 + i
    ID_TUNING_LAST = 7,
    ID_DIALOG = 9,
    ID_MIN_LENGTH = 10,
    ID_MIN_LENGTH_TEXT = 11,
    ID_MIN_VELOCITY = 12,
    ID_MIN_VELOCITY_TEXT = 13,
  };
  // The status slots, one per source of messages; the status line shows the
  // lowest slot that has one. The ports and the tuning entries keep slots 0
  // to 7; other sources take slots of their own after them.
  enum StatusSlot {
    SLOT_INPUT_PORT = 0,
    SLOT_OUTPUT_PORT = 1,
    SLOT_TUNING_FIRST = 2,  // string index i has slot 2 + i
    SLOT_TUNING_LAST = 7,
    SLOT_MIDI_SYSTEM = 8,
    SLOT_SETTINGS = 9,
    SLOT_NOTES_DROPPED = 10,
  };
  static constexpr int kStatusSlots = 11;
};
