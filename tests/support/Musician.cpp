/*
 * Keeps the unplug flag and each use of the guitar under one mutex, so the playing thread itself
 * drops the guitar between notes.
 */
#include "Musician.h"

#include <chrono>

Musician::Musician(std::unique_ptr<TestGuitar> guitar, int everyMs) : m_guitar(std::move(guitar)) {
  m_thread = std::thread([this, everyMs] {
    for (int i = 0; m_playing; ++i) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_unplug) m_guitar.reset();
        // At i = 20 this is string 3, note 45.
        if (m_guitar) m_guitar->NoteOn(1 + i % 6, 45 + i % 20, 100);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
    }
  });
}

Musician::~Musician() {
  m_playing = false;
  m_thread.join();
}

void Musician::Unplug() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_unplug = true;
}
