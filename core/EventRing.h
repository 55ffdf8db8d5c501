#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>

// A fixed-capacity ring from one producer thread to one consumer thread,
// with neither locks nor allocation: Push never waits, and a full ring
// refuses the new item. Items are copied as plain values.
template <class T, std::size_t Capacity>
class EventRing {
  static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "a power of two");
  static_assert(std::is_trivially_copyable<T>::value, "items are copied as plain values");

 public:
  // Producer side. False, and nothing stored, when the ring is full.
  bool Push(const T& item) {
    const std::size_t tail = m_tail.load(std::memory_order_relaxed);
    if (tail - m_head.load(std::memory_order_acquire) == Capacity) return false;
    m_items[tail & (Capacity - 1)] = item;
    // Sequentially consistent, so that a producer that then reads a flag of
    // the consumer's and a consumer that sets it and then looks here
    // cannot both miss each other.
    m_tail.store(tail + 1, std::memory_order_seq_cst);
    return true;
  }

  // Consumer side. Hands every item to `take`, oldest first.
  template <class F>
  void PopAll(F&& take) {
    const std::size_t head = m_head.load(std::memory_order_relaxed);
    const std::size_t tail = m_tail.load(std::memory_order_acquire);
    for (std::size_t i = head; i != tail; ++i) take(m_items[i & (Capacity - 1)]);
    m_head.store(tail, std::memory_order_release);
  }

  // Consumer side. Hands items to `take`, oldest first, for as long as it
  // accepts them; the first one refused stays, for a later call.
  template <class F>
  void PopWhile(F&& take) {
    std::size_t head = m_head.load(std::memory_order_relaxed);
    const std::size_t tail = m_tail.load(std::memory_order_acquire);
    while (head != tail && take(m_items[head & (Capacity - 1)])) ++head;
    m_head.store(head, std::memory_order_release);
  }

  // Producer side: the items waiting, or fewer if the consumer is taking them.
  std::size_t Count() const {
    return m_tail.load(std::memory_order_relaxed) - m_head.load(std::memory_order_acquire);
  }

  // Consumer side: nothing waiting.
  bool Empty() const {
    return m_tail.load(std::memory_order_seq_cst) == m_head.load(std::memory_order_relaxed);
  }

 private:
  alignas(64) std::atomic<std::size_t> m_head{0};  // next item to take
  alignas(64) std::atomic<std::size_t> m_tail{0};  // next free slot
  T m_items[Capacity];
};
