#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

// The ports a JACK server told gone. PipeWire's libjack tells a port's end
// before it takes the port out of what jack_get_ports lists: a list read at
// once on that word would still hold the port, and no later word would
// come to mend it. The ports told gone are therefore left out of the lists
// until a port of that name is registered again (or renamed to it). Told
// on the server's notification thread, looked at on the GUI thread.
class EndedPorts {
 public:
  void Registered(const std::string& name, bool registered) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (registered) {
      m_ended.erase(name);
    } else {
      m_ended.insert(name);
    }
  }
  void Renamed(const std::string& newName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended.erase(newName);
  }
  // Forgets them all: the lists are looked at again until they hold still.
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended.clear();
  }
  bool Ended(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended.count(name) > 0;
  }

 private:
  mutable std::mutex m_mutex;
  std::set<std::string> m_ended;
};
