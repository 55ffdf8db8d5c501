/*
 * Builds both adapter messages in one eight-byte frame; the 0x7F masks keep string and value
 * within MIDI's data bytes, so note 130 goes out as 2.
 */
#include "Adapter.h"

namespace {

AdapterMessage Message(unsigned char command, int string, int value) {
  return {0xF0,
          0x08,
          0x40,
          0x0A,
          command,
          static_cast<unsigned char>((string + 1) & 0x7F),
          static_cast<unsigned char>(value & 0x7F),
          0xF7};
}

}  // namespace

AdapterMessage FretMessage(int string, int note) { return Message(0x01, string, note); }

AdapterMessage StrikeMessage(int string) { return Message(0x05, string, 0x6E); }
