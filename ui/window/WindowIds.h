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
    ID_FRAME = 9,
    ID_MIN_LENGTH = 10,
    ID_MIN_LENGTH_TEXT = 11,
    ID_MIN_VELOCITY = 12,
    ID_MIN_VELOCITY_TEXT = 13,
    ID_MIDI_SYSTEM = 14,
    ID_TUNING_PRESET = 15,
    ID_FIRST_CHANNEL = 16,
    ID_MONITOR_TIMER = 17,
    ID_LIGHT_TIMER = 18,
    ID_STRING_VELOCITY_FIRST = 20,  // string index i has id 20 + i
    ID_STRING_VELOCITY_LAST = 25,
    ID_MONITOR_FIRST = 30,  // the last note of string index i: 30 + i
    ID_MONITOR_LAST = 35,
    ID_LIGHT_FIRST = 40,  // the light of string index i: 40 + i
    ID_LIGHT_LAST = 45,
    ID_LEARN = 46,  // the menu item and the button that start learning the guitar
    ID_LEARN_NEXT = 47,
    ID_LEARN_CANCEL = 48,
    ID_LEARN_DONE = 49,
    ID_LEARN_FIRST = 50,  // what learning heard on string index i: 50 + i
    ID_LEARN_LAST = 55,
    ID_LEARN_STEP = 56,
    ID_LEARN_MESSAGE = 57,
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
    SLOT_STRINGS = 11,  // what the string monitor found: other channels, octaves
    SLOT_SENDS_DROPPED = 12,
    SLOT_LEARN = 13,  // what learning the guitar set, when not everything
  };
  static constexpr int kStatusSlots = 14;
};
