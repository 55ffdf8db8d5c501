#pragma once

#include <array>
#include <atomic>
#include <cstddef>

// Which of a fixed number of buffers are free: the bookkeeping of the SysEx
// headers handed to a MIDI output device. Taken by the thread that sends,
// given back by the device's callback thread when it is done with one.
// Neither waits nor allocates; a sender that finds none free goes without.
template <std::size_t N>
class HeaderPool {
 public:
  static constexpr int kNone = -1;
  static constexpr std::size_t Size() { return N; }

  // A free buffer's index, now taken, or kNone when every one is taken.
  int Take() {
    for (std::size_t i = 0; i < N; ++i) {
      const std::size_t at = (m_next + i) % N;
      bool expected = false;
      if (m_taken[at].compare_exchange_strong(expected, true, std::memory_order_acquire,
                                              std::memory_order_relaxed)) {
        m_next = (at + 1) % N;
        return static_cast<int>(at);
      }
    }
    return kNone;
  }

  // Gives back the buffer `index`, taken before: what was written to it is
  // then no longer read. False (and nothing changes) for an index out of
  // range or not taken, which a device's word can never make ours.
  bool Give(std::size_t index) {
    if (index >= N) return false;
    bool expected = true;
    return m_taken[index].compare_exchange_strong(expected, false, std::memory_order_release,
                                                  std::memory_order_relaxed);
  }

  // How many are taken now.
  std::size_t Taken() const {
    std::size_t taken = 0;
    for (const auto& slot : m_taken) taken += slot.load(std::memory_order_relaxed) ? 1 : 0;
    return taken;
  }

  // Every buffer free again: for a device closed, which returned them all.
  void Clear() {
    for (auto& slot : m_taken) slot.store(false, std::memory_order_release);
  }

 private:
  std::array<std::atomic<bool>, N> m_taken{};
  // Where the next search starts, so that buffers are used in turn; read
  // and written by the taking thread only.
  std::size_t m_next = 0;
};
