#pragma once

#include <string>

// A temporary home folder for the lifetime of the object: HOME points at
// it and XDG_CONFIG_HOME is unset, so the settings store starts empty.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};
