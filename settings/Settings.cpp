#include "Settings.h"

#include <wx/debug.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "SettingsFile.h"
#include "SettingsMerge.h"
#include "SettingsPlace.h"
#include "StoredNumber.h"

namespace {

const char kAppName[] = "Fretlane";

// What the status line says once a save kept edits made to the file on
// disk while the program ran.
const char kEditsKept[] =
    "Settings file edited outside Fretlane: its edits kept for the next start";

// Counts what the toolkit says while it reads the file: each is a line it
// could not make sense of (or a key given twice, the last one counting).
class LineComplaints : public wxLog {
 public:
  bool Any() const { return m_count > 0; }

 protected:
  void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++m_count; }

 private:
  int m_count = 0;
};

// The settings `read` holds, as the toolkit reads them; `*complaints`
// tells whether it met lines that make no sense.
std::unique_ptr<wxFileConfig> Parse(const settings_file::Text& read, bool* complaints) {
  const std::string& bytes = read.kept;
  // The toolkit reports each line it cannot make sense of through its log:
  // counted here, never shown in a window of its own.
  LineComplaints lines;
  wxLog* const log = wxLog::SetActiveTarget(&lines);
  const bool logging = wxLog::EnableLogging(true);  // even inside a save, which is quiet
  // Some such lines (an empty key, say) also trip the toolkit's own checks
  // while the file is read, which in a toolkit built with them would stop
  // and ask the user before the window even shows. They are ignored like
  // any other line that makes no sense.
  const wxAssertHandler_t checks = wxSetAssertHandler(nullptr);
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  auto config = std::make_unique<wxFileConfig>(stream, wxConvUTF8);
  wxSetAssertHandler(checks);
  wxLog::EnableLogging(logging);
  wxLog::SetActiveTarget(log);
  // Only Save writes the file: the toolkit's own way (on its way out, too)
  // removes the old file before putting the new one in its place.
  config->DisableAutoSave();
  *complaints = lines.Any();
  return config;
}

// Every setting `config` holds, by its full key ("Group/Key" in a group).
void CollectValues(wxFileConfig& config, const wxString& group, settings_file::Values* values) {
  config.SetPath(group.empty() ? wxString("/") : "/" + group);
  const wxString prefix = group.empty() ? wxString() : group + "/";
  wxString name;
  long index = 0;
  for (bool more = config.GetFirstEntry(name, index); more;
       more = config.GetNextEntry(name, index)) {
    wxString value;
    if (config.Read(name, &value)) (*values)[(prefix + name).utf8_string()] = value.utf8_string();
  }
  std::vector<wxString> groups;
  for (bool more = config.GetFirstGroup(name, index); more; more = config.GetNextGroup(name, index))
    groups.push_back(prefix + name);
  for (const wxString& inner : groups) CollectValues(config, inner, values);
  config.SetPath("/");
}

settings_file::Values ValuesOf(wxFileConfig& config) {
  settings_file::Values values;
  CollectValues(config, wxString(), &values);
  return values;
}

}  // namespace

// A file that changes while it is read is read again: the store starts
// with one whole version of it.
Settings::Settings() {
  TakeFile(settings_file::ReadSettled(FilePath().utf8_string(), std::chrono::milliseconds(0)));
}

Settings::~Settings() = default;

wxString Settings::FilePath() { return SettingsFilePath(); }

bool Settings::Read(const wxString& key, wxString* value) const {
  wxLogNull quiet;
  m_used.insert(key);
  return m_config->Read(key, value);
}

bool Settings::Read(const wxString& key, long* value) const {
  wxLogNull quiet;
  m_used.insert(key);
  // Not the toolkit's reading, which takes a number beyond long's range as
  // none at all.
  wxString text;
  return m_config->Read(key, &text) && ParseStoredNumber(text.utf8_string(), value);
}

bool Settings::Write(const wxString& key, const wxString& value) {
  wxLogNull quiet;
  m_used.insert(key);
  wxString stored;
  // Unless the file was edited since: the value may be another there.
  if (m_error.empty() && m_config->Read(key, &stored) && stored == value &&
      settings_file::StampOf(FilePath().utf8_string()) == m_stamp)
    return true;
  m_config->Write(key, value);
  m_changed.insert(key.utf8_string());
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

bool Settings::Write(const wxString& key, long value) {
  return Write(key, wxString::Format("%ld", value));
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
    m_readNote = "Settings could not be read: " + wxSysErrorMsgStr(read.error);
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
      m_config->Write(wxString::FromUTF8(key), wxString::FromUTF8(value));
  }
  for (const auto& [key, value] : file) {
    if (merged.values.count(key) == 0) m_config->DeleteEntry(wxString::FromUTF8(key));
  }
  // A save of the settings in use alone (m_tidy) keeps the edits too.
  for (const std::string& key : merged.fromFile) m_used.insert(wxString::FromUTF8(key));
  if (!merged.fromFile.empty()) m_editsTaken = true;
}

bool Settings::Save() {
  wxLogNull quiet;
  const wxFileName file(FilePath());
  const std::string path = file.GetFullPath().utf8_string();
  TakeEdits(path);
  wxMemoryOutputStream stream;
  if (m_tidy) {
    wxMemoryInputStream nothing("", 0);
    wxFileConfig tidy(nothing, wxConvUTF8);
    for (const wxString& key : m_used) {
      wxString value;
      if (m_config->Read(key, &value)) tidy.Write(key, value);
    }
    tidy.Save(stream, wxConvUTF8);
  } else {
    m_config->Save(stream, wxConvUTF8);
  }
  std::string bytes(stream.GetLength(), '\0');
  stream.CopyTo(&bytes[0], bytes.size());

  // A fresh account may not have the folder yet.
  if (!file.DirExists()) wxFileName::Mkdir(file.GetPath(), 0700, wxPATH_MKDIR_FULL);
  settings_file::Stamp written;
  const settings_file::Failure failure = settings_file::Replace(path, bytes, &written);
  m_error = !failure.notAFile.empty() ? wxString::FromUTF8(failure.notAFile)
            : failure.error           ? wxSysErrorMsgStr(failure.error)
                                      : wxString();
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
