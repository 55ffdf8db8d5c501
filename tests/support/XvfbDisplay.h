#pragma once

#include <sys/types.h>

#include <string>

// A private X display (Xvfb) for the lifetime of the object; the
// constructor points DISPLAY at it.
class XvfbDisplay {
 public:
  XvfbDisplay();
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool Running() const { return m_pid > 0 && !m_name.empty(); }
  const std::string& Name() const { return m_name; }

 private:
  pid_t m_pid = -1;
  std::string m_name;
};
