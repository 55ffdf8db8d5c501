#pragma once

#include <wx/string.h>

#include <memory>
#include <set>

class wxFileConfig;

// The per-user settings store: the toolkit's configuration under the
// application's name. On Linux the file is $XDG_CONFIG_HOME/Fretlane.conf
// (~/.config/Fretlane.conf by default), on Windows
// %APPDATA%\Fretlane\Fretlane.conf (SettingsPlace.h).
//
// Every write saves the whole store at once and is on disk when it returns:
// the new file is written beside the old one, synced, and renamed over it,
// so that the file is always either the old one or the new one, however the
// program ends. A link is followed: the file it points to is replaced. Only
// a plain file is read or replaced: a pipe or a device in its place (or
// behind the link) is left alone, and saves fail saying so. Of a file that
// holds far more than settings (megabytes of anything), the beginning is
// read, and saves write the settings in use alone.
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

  // What could not be read of the file when the store was opened (lines
  // that make no sense, a file too large, a file that cannot be read, until
  // a save replaces it); empty when everything was.
  const wxString& ReadNote() const { return m_readNote; }

  // Where the store keeps its file.
  static wxString FilePath();

 private:
  bool Save();

  std::unique_ptr<wxFileConfig> m_config;
  wxString m_error;
  wxString m_readNote;
  bool m_unreadable = false;
  // The keys read or written so far, and whether a save writes only those
  // (when the file held far more than settings).
  mutable std::set<wxString> m_used;
  bool m_tidy = false;
};
