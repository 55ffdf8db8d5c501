#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "MidiBackend.h"

// Records what a MIDI system tells, from whichever thread tells it, and
// lets a test wait for it.
class NewsLog : public IMidiNews {
 public:
  void OnMidiNews(const MidiNews& news) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_count[static_cast<int>(news.kind)];
    }
    m_changed.notify_all();
  }
  int Count(MidiNews::Kind kind) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count[static_cast<int>(kind)];
  }
  // Waits until more than `seen` news of that kind have come.
  bool WaitBeyond(MidiNews::Kind kind, int seen, double seconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::duration<double>(seconds),
                              [&] { return m_count[static_cast<int>(kind)] > seen; });
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_count[3] = {0, 0, 0};
};
