#include "Settings.h"

#include <string>
#include <utility>

#include "SettingsDocument.h"
#include "SettingsFile.h"
#include "SettingsMerge.h"
#include "SettingsPlace.h"
#include "StoredNumber.h"

namespace {

// What the status line says once a save kept edits made to the file on
// disk while the program ran.
const char kEditsKept[] =
    "Settings file edited outside Fretlane: its edits kept for the next start";

// The settings `read` holds; `*complaints` tells whether it met lines that
// make no sense (or a key given twice, the last one counting).
std::unique_ptr<settings_file::Document> Parse(const settings_file::Text& read, bool* complaints) {
  std::size_t count = 0;
  auto config = std::make_unique<settings_file::Document>(read.kept, &count);
  *complaints = count > 0;
  return config;
}

// Every setting `config` holds, by its full key ("Group/Key" in a group),
// as Read gives it.
settings_file::Values ValuesOf(const settings_file::Document& config) {
  settings_file::Values values = config.All();
  for (auto& [key, value] : values) value = settings_file::ExpandVariables(value);
  return values;
}

// The value of `key` as the store reads it: the environment's variables
// expanded.
bool ReadValue(const settings_file::Document& config, const std::string& key, std::string* value) {
  if (!config.Read(key, value)) return false;
  *value = settings_file::ExpandVariables(*value);
  return true;
}

}  // namespace

// A file that changes while it is read is read again: the store starts
// with one whole version of it.
Settings::Settings() : Settings(FilePath()) {}

Settings::Settings(std::string path) : m_path(std::move(path)) {
  TakeFile(settings_file::ReadSettled(m_path, std::chrono::milliseconds(0)));
}

Settings::~Settings() = default;

std::string Settings::FilePath() { return SettingsFilePath(); }

bool Settings::Read(const std::string& key, std::string* value) const {
  m_used.insert(key);
  return ReadValue(*m_config, key, value);
}

bool Settings::Read(const std::string& key, long* value) const {
  m_used.insert(key);
  // Not the toolkit's reading, which takes a number beyond long's range as
  // none at all.
  std::string text;
  return ReadValue(*m_config, key, &text) && ParseStoredNumber(text, value);
}

bool Settings::Write(const std::string& key, const std::string& value) {
  m_used.insert(key);
  std::string stored;
  // Unless the file was edited since: the value may be another there.
  if (m_error.empty() && ReadValue(*m_config, key, &stored) && stored == value &&
      settings_file::StampOf(m_path) == m_stamp)
    return true;
  // The program's values mean no variables: a port named with a $ in it
  // is found again by that name.
  m_config->Write(key, settings_file::ProtectVariables(value));
  m_changed.insert(key);
  if (m_batches > 0) {
    m_held = true;
    return true;
  }
  return Save();
}

Settings::Batch::Batch(Settings& settings, std::function<void(bool)> saved)
    : m_settings(settings), m_saved(std::move(saved)) {
  ++m_settings.m_batches;
}

Settings::Batch::~Batch() {
  if (--m_settings.m_batches > 0) return;
  bool saved = true;  // nothing to save: the file holds every value
  if (m_settings.m_held) {
    m_settings.m_held = false;
    saved = m_settings.Save();
  }
  if (m_saved) m_saved(saved);
}

bool Settings::Write(const std::string& key, long value) {
  return Write(key, std::to_string(value));
}

void Settings::TakeFile(const settings_file::Text& read) {
  bool complaints = false;
  m_config = Parse(read, &complaints);
  m_stamp = read.stamp;

  // A file cut short, or near the size where it would be, is saved as the
  // settings in use alone, each once: the next start reads all of them.
  m_tidy = read.WasCut() || read.lines > settings_file::kLinesAtMost / 2 ||
           read.kept.size() > settings_file::kKeepAtMost / 2;

  m_readNote.clear();
  m_unreadable = false;
  if (read.error != 0) {
    m_readNote = "Settings could not be read: " + settings_file::ErrorText(read.error);
    m_unreadable = true;
  } else if (read.WasCut()) {
    m_readNote = "Settings file too large: only its beginning was read";
    if (read.AnyDropped() || complaints) m_readNote += ", and some lines were ignored";
  } else if (read.AnyDropped() || complaints) {
    m_readNote = "Settings file: some lines were ignored";
  }
}

void Settings::TakeEdits(const std::string& path) {
  const settings_file::Stamp now = settings_file::StampOf(path);
  // A file that is gone (or is no file) has no edits to keep: the save
  // puts back every setting in use.
  if (!now.file || now == m_stamp) return;
  // An editor that writes the file in place empties it, then writes it:
  // the file is read once it has been left alone a moment.
  settings_file::Text read = settings_file::ReadSettled(path, settings_file::kSettleQuiet);
  // Edits that cannot be read cannot be kept: the save replaces the file,
  // as it replaces one that could not be read at the start. One gone
  // meanwhile has none.
  if (read.error != 0 || !read.stamp.file) return;
  // A last line without its end may be one still being written: no edit.
  // What the file lacks is an edit only when it is plainly whole (MergeEdits).
  const bool whole = !read.unended && !read.changing && !read.WasCut();
  read.kept.resize(read.Ended().size());
  read.unendedBytes = 0;
  const settings_file::Values held = ValuesOf(*m_config);
  TakeFile(read);
  const settings_file::Values file = ValuesOf(*m_config);
  const settings_file::Merged merged = settings_file::MergeEdits(held, m_changed, file, whole);
  // On the file as it is now, lines and comments of its own kept: the
  // store's own changes again.
  for (const auto& [key, value] : merged.values) {
    const auto there = file.find(key);
    if (there == file.end() || there->second != value)
      m_config->Write(key, settings_file::ProtectVariables(value));
  }
  for (const auto& [key, value] : file) {
    if (merged.values.count(key) == 0) m_config->Delete(key);
  }
  // A save of the settings in use alone (m_tidy) keeps the edits too.
  for (const std::string& key : merged.fromFile) m_used.insert(key);
  if (!merged.fromFile.empty()) m_editsTaken = true;
}

bool Settings::ChangedOnDisk() const { return settings_file::StampOf(m_path) != m_stamp; }

bool Settings::Save() {
  const std::string& path = m_path;
  TakeEdits(path);
  std::string bytes;
  if (m_tidy) {
    settings_file::Document tidy("");
    for (const std::string& key : m_used) {
      // As the file has it: variables the player wrote stay variables.
      std::string value;
      if (m_config->Read(key, &value)) tidy.Write(key, value);
    }
    bytes = tidy.Text();
  } else {
    bytes = m_config->Text();
  }

  // A fresh account may not have the folder yet.
  settings_file::MakeFolderOf(path);
  settings_file::Stamp written;
  const settings_file::Failure failure = settings_file::Replace(path, bytes, &written);
  m_error = !failure.notAFile.empty() ? failure.notAFile
            : failure.error           ? settings_file::ErrorText(failure.error)
                                      : std::string();
  if (!m_error.empty()) return false;
  m_stamp = written;
  m_changed.clear();
  if (m_editsTaken) m_editNote = kEditsKept;
  // A file that could not be read holds everything now.
  if (m_unreadable) {
    m_readNote.clear();
    m_unreadable = false;
  }
  return true;
}
