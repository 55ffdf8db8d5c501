/*
 * Keeps the latest note of each string, and the latest one off the strings, in one 64-bit atomic
 * word each, so a reader gets serial, fate, note and value from the same write. Arrived numbers a
 * note and stores its word; the queued event carries that serial, and Handled uses it to change
 * the fate only while the same note is still shown. String and OffString unpack the words. The two
 * free functions at the end work on plain numbers and touch no shared state.
 */
#include "NoteMonitor.h"

namespace {

// serial (32 bits) | fate (8) | note (8) | value (8)
std::uint64_t Pack(std::uint32_t serial, NoteFate fate, int note, int value) {
  // Bits 24 to 31 stay zero, as the fate starts at bit 16. The masks keep a note or value outside
  // one byte from spilling into its neighbours.
  return static_cast<std::uint64_t>(serial) << 32 |
         static_cast<std::uint64_t>(static_cast<std::uint8_t>(fate)) << 16 |
         static_cast<std::uint64_t>(note & 0xFF) << 8 | static_cast<std::uint64_t>(value & 0xFF);
}

std::uint32_t SerialOf(std::uint64_t word) { return static_cast<std::uint32_t>(word >> 32); }

}  // namespace

NoteMonitor::NoteMonitor() {
  for (auto& word : m_strings) word.store(0, std::memory_order_relaxed);
}

std::uint32_t NoteMonitor::Arrived(const IncomingNote& in) {
  if (in.channel < 0 || in.channel > 15) return 0;
  std::uint32_t serial = m_nextSerial++;
  if (serial == 0) serial = m_nextSerial++;  // 0 means "nothing yet"
  m_channelsSeen.fetch_or(1u << in.channel, std::memory_order_relaxed);
  if (in.string < 0 || in.string >= kStringCount) {
    m_offString.store(Pack(serial, NoteFate::NotAString, in.note, in.channel + 1),
                      std::memory_order_release);
  } else {
    m_strings[in.string].store(Pack(serial, in.fate, in.note, 0), std::memory_order_release);
  }
  return serial;
}

void NoteMonitor::Handled(const NoteEvent& event, NoteFate fate) {
  // Serial 0 must be refused here: a word never written also holds serial 0 and would match.
  if (event.string < 0 || event.string >= kStringCount || event.serial == 0) return;
  std::atomic<std::uint64_t>& word = m_strings[event.string];
  std::uint64_t seen = word.load(std::memory_order_acquire);
  if (SerialOf(seen) != event.serial) return;
  const int value = fate == NoteFate::TooSoft ? event.velocity : event.fret;
  // The note is kept from the word, since event.note is the output note and not the one that came
  // in.
  const std::uint64_t handled =
      Pack(event.serial, fate, static_cast<int>((seen >> 8) & 0xFF), value);
  // Fails only when a newer note came in meanwhile; that one stays shown.
  word.compare_exchange_strong(seen, handled, std::memory_order_acq_rel);
}

MonitorEntry NoteMonitor::String(int string) const {
  if (string < 0 || string >= kStringCount) return {};
  const std::uint64_t word = m_strings[string].load(std::memory_order_acquire);
  return MonitorEntry{SerialOf(word), static_cast<NoteFate>((word >> 16) & 0xFF),
                      static_cast<int>((word >> 8) & 0xFF), static_cast<int>(word & 0xFF)};
}

OffStringEntry NoteMonitor::OffString() const {
  const std::uint64_t word = m_offString.load(std::memory_order_acquire);
  return OffStringEntry{SerialOf(word), static_cast<int>(word & 0xFF),
                        static_cast<int>((word >> 8) & 0xFF)};
}

int SuggestedFirstChannel(std::uint32_t seen, int firstChannel) {
  seen &= 0xFFFF;
  if (seen == 0) return 0;
  int low = 0;
  while (!(seen & (1u << low))) ++low;
  int high = 15;
  while (!(seen & (1u << high))) --high;
  if (high - low >= kStringCount) return 0;
  // Channels as the player counts them, from 1.
  const int lowest = low + 1, highest = high + 1;
  const int first = ClampFirstChannel(firstChannel);
  // Channels 2 to 7 with first channel 1 give lowest 2 and highest 7; 7 is not below 1 + 6, so 2
  // is suggested.
  if (lowest >= first && highest < first + kStringCount) return 0;
  // The guitar's lowest channel, or 11 for strings that reach channel 16.
  return lowest < kMaxFirstChannel ? lowest : kMaxFirstChannel;
}

int OctavesTooHigh(int note, int tuning) {
  const long long below = static_cast<long long>(tuning) - note;
  return below == 12 ? 1 : below == 24 ? 2 : 0;
}
