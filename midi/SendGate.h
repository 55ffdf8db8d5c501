#pragma once

#include <atomic>

// The gate every backend's sends pass, and the count of what found no room
// on its way out. Shut while no output port is chosen, or once the system
// went away. The worker reads it at each send, without waiting; the owner's
// thread and the system's own threads set it.
//
// Each shutting begins a new round: a message sent in an earlier round was
// for a port chosen then, and a backend that keeps messages queued for a
// while (JACK, until its next cycle) drops it rather than send it to the
// port chosen since.
class SendGate {
 public:
  void Set(bool open) {
    if (!open) m_round.fetch_add(1, std::memory_order_acq_rel);
    m_open.store(open);
  }
  bool IsOpen() const { return m_open.load(std::memory_order_relaxed); }
  // The round a message sent now belongs to: read before IsOpen, so that a
  // message sent as the gate shuts belongs to the round that ends.
  unsigned Round() const { return m_round.load(std::memory_order_acquire); }
  // A message the system could not take.
  void CountDropped() { m_dropped.fetch_add(1, std::memory_order_relaxed); }
  unsigned long long Dropped() const { return m_dropped.load(); }

 private:
  std::atomic<bool> m_open{false};
  std::atomic<unsigned> m_round{0};
  std::atomic<unsigned long long> m_dropped{0};
};
