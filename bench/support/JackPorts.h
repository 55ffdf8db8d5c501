#pragma once

#include <jack/jack.h>

#include <atomic>
#include <string>

// Connects two JACK ports by full name on the current server.
bool ConnectJackPorts(const std::string& from, const std::string& to);

// Counts the server's xruns: cycles in which some client did not finish in
// time. Around them MIDI goes missing or arrives twice.
class XrunCounter {
 public:
  XrunCounter();
  ~XrunCounter();
  XrunCounter(const XrunCounter&) = delete;
  XrunCounter& operator=(const XrunCounter&) = delete;

  // -1 when no client could be opened.
  long Count() const { return m_client ? m_count.load() : -1; }

 private:
  static int OnXrun(void* self);
  jack_client_t* m_client = nullptr;
  std::atomic<long> m_count{0};
};
