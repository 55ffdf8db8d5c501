#pragma once

#include <atomic>

// The gate every backend's sends pass, and the count of what found no room
// on its way out. Shut while no output port is chosen, or once the system
// went away. The worker reads it at each send, without waiting; the owner's
// thread and the system's own threads set it.
class SendGate {
 public:
  void Set(bool open) { m_open.store(open); }
  bool IsOpen() const { return m_open.load(std::memory_order_relaxed); }
  // A message the system could not take.
  void CountDropped() { m_dropped.fetch_add(1, std::memory_order_relaxed); }
  unsigned long long Dropped() const { return m_dropped.load(); }

 private:
  std::atomic<bool> m_open{false};
  std::atomic<unsigned long long> m_dropped{0};
};
