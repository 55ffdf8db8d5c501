#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "SentNotes.h"

// Hands the engine's chord reports to the window without either side ever
// waiting or allocating: the worker puts each report in a ring, the window
// takes what came when it next shows the grid. Only the newest `kKeep`
// reports can still be seen in the grid, so the window takes no more than
// those; an older report the worker has written over meanwhile is not
// missed. Any thread may put; one thread takes.
class ChordQueue {
 public:
  static constexpr int kKeep = SentNotes::kColumns;

  ChordQueue() {
    // Each slot marked as written for the report kSlots before its first.
    for (std::uint64_t i = 0; i < kSlots; ++i)
      m_slots[i].store(Word(i - kSlots, kEmptyFrets), std::memory_order_relaxed);
  }

  // Puts a report. True once for the first report since the window last
  // took them: that caller then makes sure the window hears of it.
  bool Put(const SentChord& chord) {
    std::uint64_t frets = 0;
    for (int s = 0; s < kStringCount; ++s)
      frets |= static_cast<std::uint64_t>(chord.frets[s] & 0xFF) << (8 * s);
    const std::uint64_t serial = m_claimed.fetch_add(1, std::memory_order_relaxed);
    m_slots[serial % kSlots].store(Word(serial, frets), std::memory_order_release);
    return !m_announced.exchange(true, std::memory_order_acq_rel);
  }

  // Hands the reports put since the last call to `take`, oldest first: all
  // of them, or the newest kKeep. Anything put from here on is announced
  // again.
  template <typename Taker>
  void Take(Taker&& take) {
    m_announced.exchange(false, std::memory_order_acq_rel);
    std::uint64_t next = m_claimed.load(std::memory_order_acquire);
    std::uint64_t serial = std::max(m_taken, next >= kKeep ? next - kKeep : 0);
    while (serial < next) {
      const std::uint64_t word = m_slots[serial % kSlots].load(std::memory_order_acquire);
      const std::uint16_t tag = static_cast<std::uint16_t>(word >> 48);
      const std::uint16_t wanted = static_cast<std::uint16_t>(serial);
      if (tag == wanted) {
        SentChord chord;
        for (int s = 0; s < kStringCount; ++s)
          chord.frets[s] = static_cast<int>((word >> (8 * s)) & 0xFF);
        take(chord);
        m_taken = ++serial;
      } else if (static_cast<std::uint16_t>(tag - wanted) < 0x8000) {
        // Written over by a newer report: the worker is a ring ahead. The
        // newest kKeep are all that matter.
        next = m_claimed.load(std::memory_order_acquire);
        serial = std::max(serial + 1, next >= kKeep ? next - kKeep : 0);
        m_taken = serial;
      } else {
        // Claimed but not yet written: its writer will announce it.
        break;
      }
    }
  }

 private:
  static constexpr std::uint64_t kSlots = 64;
  static constexpr std::uint64_t kEmptyFrets = 0xFFFFFFFFFFFFull;

  // One slot in one word, read or written whole: the low 16 bits of the
  // report's serial, then a byte per string.
  static std::uint64_t Word(std::uint64_t serial, std::uint64_t frets) {
    return (serial & 0xFFFF) << 48 | (frets & kEmptyFrets);
  }

  std::atomic<std::uint64_t> m_slots[kSlots];
  std::atomic<std::uint64_t> m_claimed{0};
  std::atomic<bool> m_announced{false};
  std::uint64_t m_taken = 0;  // the taker's
};
