#include "Settings.h"

#include <wx/debug.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <string>

#include "SettingsFile.h"
#include "SettingsPlace.h"

namespace {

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

}  // namespace

Settings::Settings() {
  const settings_file::Text read = settings_file::Read(FilePath().utf8_string());
  const std::string& bytes = read.kept;
  // The toolkit reports each line it cannot make sense of through its log:
  // counted here, never shown in a window of its own.
  LineComplaints complaints;
  wxLog* const log = wxLog::SetActiveTarget(&complaints);
  // Some such lines (an empty key, say) also trip the toolkit's own checks
  // while the file is read, which in a toolkit built with them would stop
  // and ask the user before the window even shows. They are ignored like
  // any other line that makes no sense.
  const wxAssertHandler_t checks = wxSetAssertHandler(nullptr);
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  m_config = std::make_unique<wxFileConfig>(stream, wxConvUTF8);
  wxSetAssertHandler(checks);
  wxLog::SetActiveTarget(log);
  // Only Save writes the file: the toolkit's own way (on its way out, too)
  // removes the old file before putting the new one in its place.
  m_config->DisableAutoSave();

  // A file cut short, or near the size where it would be, is saved as the
  // settings in use alone, each once: the next start reads all of them.
  m_tidy = read.WasCut() || read.lines > settings_file::kLinesAtMost / 2 ||
           bytes.size() > settings_file::kKeepAtMost / 2;

  if (read.error != 0) {
    m_readNote = "Settings could not be read: " + wxSysErrorMsgStr(read.error);
    m_unreadable = true;
  } else if (read.WasCut()) {
    m_readNote = "Settings file too large: only its beginning was read";
    if (read.AnyDropped() || complaints.Any()) m_readNote += ", and some lines were ignored";
  } else if (read.AnyDropped() || complaints.Any()) {
    m_readNote = "Settings file: some lines were ignored";
  }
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
  return m_config->Read(key, value);
}

bool Settings::Write(const wxString& key, const wxString& value) {
  wxLogNull quiet;
  m_used.insert(key);
  wxString stored;
  if (m_error.empty() && m_config->Read(key, &stored) && stored == value) return true;
  m_config->Write(key, value);
  return Save();
}

bool Settings::Write(const wxString& key, long value) {
  return Write(key, wxString::Format("%ld", value));
}

bool Settings::Save() {
  wxLogNull quiet;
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

  const wxFileName file(FilePath());
  // A fresh account may not have the folder yet.
  if (!file.DirExists()) wxFileName::Mkdir(file.GetPath(), 0700, wxPATH_MKDIR_FULL);
  const settings_file::Failure failure =
      settings_file::Replace(file.GetFullPath().utf8_string(), bytes);
  m_error = !failure.notAFile.empty() ? wxString::FromUTF8(failure.notAFile)
            : failure.error           ? wxSysErrorMsgStr(failure.error)
                                      : wxString();
  // A file that could not be read holds everything now.
  if (m_error.empty() && m_unreadable) {
    m_readNote.clear();
    m_unreadable = false;
  }
  return m_error.empty();
}
