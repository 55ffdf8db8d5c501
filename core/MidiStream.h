#pragma once

#include <cstddef>

// Cuts a MIDI byte stream into whole channel messages, as a MIDI input
// reads it: running status (data bytes that reuse the last channel status),
// real-time bytes anywhere, system messages skipped. A System Exclusive
// message is skipped up to its F7 or up to the next status byte, which ends
// it as the MIDI standard says: a SysEx cut short or never ended cannot
// swallow the notes after it. Plain state with no allocation, kept by the
// one thread that reads the input.
class MidiStream {
 public:
  // Hands every whole channel message in `data` to `take(bytes, size)`; a
  // message may begin in one call and end in the next.
  template <class Take>
  void Feed(const unsigned char* data, std::size_t size, Take&& take) {
    for (std::size_t i = 0; i < size; ++i) {
      if (Byte(data[i])) take(static_cast<const unsigned char*>(m_message), m_needed + 1);
    }
  }

  // Forgets any message in progress and the running status.
  void Reset();

 private:
  // Takes one byte; true when it completed a channel message in m_message.
  bool Byte(unsigned char byte);

  unsigned char m_message[3] = {};
  std::size_t m_have = 0;    // data bytes of the message in progress
  std::size_t m_needed = 0;  // data bytes its status takes
  bool m_running = false;    // m_message[0] holds a channel status
  std::size_t m_skip = 0;    // data bytes of a system common message to drop
  bool m_sysEx = false;      // inside a System Exclusive message
};
