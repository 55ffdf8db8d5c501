#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "MidiPorts.h"

// A musician playing on its own thread: one note every `everyMs`
// milliseconds on strings 1 to 6 in turn, until it is destroyed, through a
// guitar it owns and can be asked to unplug while it plays.
class Musician {
 public:
  explicit Musician(std::unique_ptr<TestGuitar> guitar, int everyMs = 3);
  ~Musician();
  Musician(const Musician&) = delete;
  Musician& operator=(const Musician&) = delete;

  // Unplugs the guitar between two notes; the musician goes on playing.
  void Unplug();

 private:
  std::mutex m_mutex;
  std::unique_ptr<TestGuitar> m_guitar;
  bool m_unplug = false;
  std::atomic<bool> m_playing{true};
  std::thread m_thread;
};
