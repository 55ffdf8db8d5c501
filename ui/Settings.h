#pragma once

#include <wx/string.h>

#include <memory>

class wxConfigBase;

// The per-user settings store: the toolkit's configuration under the
// application's name. On Linux the file is $XDG_CONFIG_HOME/Fretlane.conf
// (~/.config/Fretlane.conf by default). Every write is on disk when it
// returns, so nothing is lost however the program ends.
class Settings {
 public:
  Settings();
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // Replace `value` with the stored one and return true when `key` exists;
  // otherwise leave it and return false.
  bool Read(const wxString& key, wxString* value) const;
  bool Read(const wxString& key, long* value) const;
  void Write(const wxString& key, const wxString& value);
  void Write(const wxString& key, long value);

  // Where the store keeps its file.
  static wxString FilePath();

 private:
  void Flush();
  std::unique_ptr<wxConfigBase> m_config;
};
