/*
 * An empty m_path records that no folder was made: the environment then stays untouched and the
 * destructor removes nothing.
 */
#include "TempHome.h"

#include <cstdlib>
#include <filesystem>

TempHome::TempHome() {
  char pattern[] = "/tmp/fretlane-home-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return;
  m_path = pattern;
  setenv("HOME", m_path.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
}

TempHome::~TempHome() {
  if (m_path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}
