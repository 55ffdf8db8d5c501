#include "Settings.h"

#include <wx/config.h>
#include <wx/debug.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

namespace {

const char kAppName[] = "Fretlane";

void UseXdgLayout() {
#if defined(__UNIX__) && !defined(__APPLE__)
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
#endif
}

}  // namespace

Settings::Settings() {
  UseXdgLayout();
  // A store that cannot be read, or holds lines that make no sense, leaves
  // the defaults in place; it must not stop the program with a log window.
  wxLogNull quiet;
  // Some such lines (an empty key, say) also trip the toolkit's own checks
  // while the file is read, which in a toolkit built with them would stop
  // and ask the user before the window even shows. They are ignored like
  // any other line that makes no sense.
  const wxAssertHandler_t checks = wxSetAssertHandler(nullptr);
  m_config = std::make_unique<wxConfig>(kAppName, wxEmptyString, wxEmptyString, wxEmptyString);
  wxSetAssertHandler(checks);
#if defined(__UNIX__) && !defined(__APPLE__)
  // The store writes its file but does not create the folder it lives in,
  // which a fresh account may not have yet.
  const wxFileName file(FilePath());
  if (!file.DirExists()) wxFileName::Mkdir(file.GetPath(), 0700, wxPATH_MKDIR_FULL);
#endif
}

Settings::~Settings() {
  // The toolkit writes the file once more on the way out when a write
  // failed (a file that cannot be written); that failure, too, is not the
  // user's to click away.
  wxLogNull quiet;
  m_config.reset();
}

wxString Settings::FilePath() {
  UseXdgLayout();
#if defined(__UNIX__) && !defined(__APPLE__)
  return wxFileConfig::GetLocalFileName(kAppName);
#else
  return wxString();
#endif
}

bool Settings::Read(const wxString& key, wxString* value) const {
  wxLogNull quiet;
  return m_config->Read(key, value);
}

bool Settings::Read(const wxString& key, long* value) const {
  wxLogNull quiet;
  return m_config->Read(key, value);
}

void Settings::Write(const wxString& key, const wxString& value) {
  wxLogNull quiet;
  m_config->Write(key, value);
  Flush();
}

void Settings::Write(const wxString& key, long value) {
  wxLogNull quiet;
  m_config->Write(key, value);
  Flush();
}

void Settings::Flush() { m_config->Flush(); }
