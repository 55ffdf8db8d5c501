#include "MidiStream.h"

namespace {

// Data bytes after a channel status: two, but one for program change and
// channel pressure.
std::size_t ChannelDataBytes(unsigned char status) {
  const unsigned char kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Data bytes after a system common status (F1 to F6).
std::size_t CommonDataBytes(unsigned char status) {
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 1;
    case 0xF2:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

void MidiStream::Reset() {
  m_have = 0;
  m_needed = 0;
  m_running = false;
  m_skip = 0;
  m_sysEx = false;
}

bool MidiStream::Byte(unsigned char byte) {
  if (byte >= 0xF8) return false;  // real-time: may come anywhere, changes nothing
  if (byte & 0x80) {
    // Any other status byte ends a SysEx and a message in progress.
    m_sysEx = byte == 0xF0;
    m_skip = 0;
    m_have = 0;
    if (byte < 0xF0) {
      m_message[0] = byte;
      m_needed = ChannelDataBytes(byte);
      m_running = true;
      return false;
    }
    // System messages cancel the running status.
    m_running = false;
    if (byte != 0xF0 && byte != 0xF7) m_skip = CommonDataBytes(byte);
    return false;
  }
  if (m_sysEx) return false;
  if (m_skip > 0) {
    --m_skip;
    return false;
  }
  if (!m_running) return false;  // a stray data byte
  m_message[1 + m_have++] = byte;
  if (m_have < m_needed) return false;
  m_have = 0;  // the next data byte starts a message under the same status
  return true;
}
