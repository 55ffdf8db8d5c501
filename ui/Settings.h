#pragma once

#include <wx/string.h>

#include <memory>

class wxFileConfig;

// The per-user settings store: the toolkit's configuration under the
// application's name. On Linux the file is $XDG_CONFIG_HOME/Fretlane.conf
// (~/.config/Fretlane.conf by default).
//
// Every write saves the whole store at once and is on disk when it returns:
// the new file is written beside the old one, synced, and renamed over it,
// so that the file is always either the old one or the new one, however the
// program ends. A link is followed: the file it points to is replaced.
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

  // Store the value and save; false when the save failed (Error() says
  // why). The value is kept either way and goes to disk with the next save
  // that works. Writing the value a working save already holds costs
  // nothing.
  bool Write(const wxString& key, const wxString& value);
  bool Write(const wxString& key, long value);

  // Why the last save failed, in the system's words; empty when it worked.
  const wxString& Error() const { return m_error; }

  // Where the store keeps its file.
  static wxString FilePath();

 private:
  bool Save();

  std::unique_ptr<wxFileConfig> m_config;
  wxString m_error;
};
