#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "SettingsFile.h"

namespace settings_file {
class Document;
}

// The per-user settings store, plain code with no toolkit: keys and values
// in UTF-8, in a file of the format the toolkit's configuration has always
// written (SettingsDocument.h), which earlier versions read and write. A
// value read has the environment's variables in it expanded
// (ExpandVariables), as it always had. On Linux the file is $XDG_CONFIG_HOME/Fretlane.conf
// (~/.config/Fretlane.conf by default, and when XDG_CONFIG_HOME is not an
// absolute path), on Windows %APPDATA%\Fretlane\Fretlane.conf
// (SettingsPlace.h).
//
// Every write saves the whole store at once and is on disk when it returns:
// the new file is written beside the old one, synced, and renamed over it,
// so that the file is always either the old one or the new one, however the
// program ends. A link is followed: the file it points to is replaced. Only
// a plain file is read or replaced: a pipe or a device in its place (or
// behind the link) is left alone, and saves fail saying so. Of a file that
// holds far more than settings (megabytes of anything), the beginning is
// read, and saves write the settings in use alone.
//
// The file may be edited while the program runs (by hand, say). Before each
// save the store looks whether the file changed on disk since it last read
// or wrote it (a look at its stamp, SettingsFile.h; no reading unless it
// changed): if it did, it reads the file once it has settled (an editor
// writing in place empties it first), the keys the program changed since
// then keep the program's values, and every other key takes the file's, so
// that the save undoes none of the edits. EditNote() then says so. What the
// file lacks is no edit unless the file plainly means it (MergeEdits): a
// file emptied, cut short or half written, or a last line without its end,
// leaves every setting in use as it is. A file that is gone has no edits:
// the save puts the settings in use back.
class Settings {
 public:
  Settings();
  // The store kept in the file `path` (in UTF-8) instead of its place: a
  // service's own settings. The same rules apply to it.
  explicit Settings(std::string path);
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // Replace `value` with the stored one and return true when `key` exists;
  // otherwise leave it and return false. A number is read as
  // ParseStoredNumber reads it: one beyond long's range is long's end.
  bool Read(const std::string& key, std::string* value) const;
  bool Read(const std::string& key, long* value) const;

  // Store the value and save; false when the save failed (Error() says
  // why). The value is kept either way and goes to disk with the next save
  // that works. Writing the value a working save already holds costs a look
  // at the file's stamp, and no save while the file is as it was.
  bool Write(const std::string& key, const std::string& value);
  bool Write(const std::string& key, long value);

  // Writes made while a Batch lives are saved once, together, as the
  // outermost Batch ends: values that belong together (a preset's six
  // tunings, what learning the guitar set, a port under both of its keys)
  // are on disk all or none, however the program ends, and cost one save.
  // A write in a batch returns true; how the outermost batch's save went is
  // told to its `saved` (true when nothing needed saving).
  class Batch {
   public:
    Batch(Settings& settings, std::function<void(bool saved)> saved);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Settings& m_settings;
    std::function<void(bool)> m_saved;
  };

  // Why the last save failed, in the system's words; empty when it worked.
  const std::string& Error() const { return m_error; }

  // What could not be read of the file when the store was opened (lines
  // that make no sense, a file too large, a file that cannot be read, until
  // a save replaces it); empty when everything was.
  const std::string& ReadNote() const { return m_readNote; }

  // What the status line says once a save kept edits made to the file on
  // disk while the store was in use (the program's values of those keys are
  // what the file had before); from then on, while the program runs. Empty
  // until then.
  const std::string& EditNote() const { return m_editNote; }

  // Where the store keeps its file by default.
  static std::string FilePath();
  // The file this store keeps.
  const std::string& Path() const { return m_path; }

  // Whether the file on disk is other than the store last read or wrote
  // it: edited outside since (or gone). A look at its stamp.
  bool ChangedOnDisk() const;

 private:
  // Takes the settings `read` holds as the store's, and what could not be
  // read of them as the read note.
  void TakeFile(const settings_file::Text& read);
  // When the file at `path` changed on disk since the store last read or
  // wrote it: takes the file's settings, with the keys changed since then
  // set again as the store has them (MergeEdits).
  void TakeEdits(const std::string& path);
  bool Save();

  std::string m_path;
  std::unique_ptr<settings_file::Document> m_config;
  std::string m_error;
  std::string m_readNote;
  bool m_unreadable = false;
  // The keys read or written so far, and whether a save writes only those
  // (when the file held far more than settings).
  mutable std::set<std::string> m_used;
  bool m_tidy = false;
  // The file as the store last read or wrote it, and the keys written since.
  settings_file::Stamp m_stamp;
  std::set<std::string> m_changed;
  bool m_editsTaken = false;  // edits on disk were taken into the store
  int m_batches = 0;          // Batches alive
  bool m_held = false;        // a write waits for the outermost Batch's end
  std::string m_editNote;
};
