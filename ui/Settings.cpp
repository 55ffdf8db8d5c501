#include "Settings.h"

#include <wx/debug.h>
#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>

#include <random>
#include <string>

#ifdef __UNIX__
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char kAppName[] = "Fretlane";

void UseXdgLayout() {
#if defined(__UNIX__) && !defined(__APPLE__)
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
#endif
}

#ifdef __UNIX__

std::string Folder(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file `path` names once every link on the way is followed; 0 or the
// reason it cannot be found (a loop of links). A link to nothing names the
// file it would point to, which a save then creates.
int FollowLinks(std::string* path) {
  for (int hops = 0; hops < 40; ++hops) {
    char target[4096];
    const ssize_t length = readlink(path->c_str(), target, sizeof target);
    if (length < 0) return errno == EINVAL || errno == ENOENT ? 0 : errno;
    if (length == sizeof target) return ENAMETOOLONG;
    const std::string next(target, static_cast<std::size_t>(length));
    *path = next[0] == '/' ? next : Folder(*path) + "/" + next;
  }
  return ELOOP;
}

// Creates a file of its own beside `path`, readable and writable as a new
// file of the user's is (the umask applies), and returns its descriptor
// (or -1 with errno set).
int CreateBeside(const std::string& path, std::string* name) {
  std::random_device entropy;
  std::mt19937 random(entropy());
  const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix(".XXXXXX");
    for (std::size_t i = 1; i < suffix.size(); ++i) suffix[i] = letters[random() % 62];
    *name = path + suffix;
    const int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

int WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Makes `bytes` the content of the file `path` names in one step: the whole
// new file is written beside it and synced, then renamed over it, and the
// folder is synced so that the rename lasts too. The old file is never
// removed first; a link is followed and stays a link. Returns 0 or the
// reason it failed, in which case nothing of the attempt is left behind.
int ReplaceFile(std::string path, const char* bytes, std::size_t size) {
  if (const int error = FollowLinks(&path)) return error;

  std::string temporary;
  const int fd = CreateBeside(path, &temporary);
  if (fd < 0) return errno;
  int error = 0;
  // The new file takes the old one's permissions.
  struct stat old;
  if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && fchmod(fd, old.st_mode & 07777) != 0)
    error = errno;
  if (!error) error = WriteAll(fd, bytes, size);
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (!error && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    unlink(temporary.c_str());
    return error;
  }

  const int folder = open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return errno;
  // Some file systems cannot sync a folder (EINVAL): theirs is the best
  // there is.
  if (fsync(folder) != 0 && errno != EINVAL) error = errno;
  close(folder);
  return error;
}

#endif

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
  m_config = std::make_unique<wxFileConfig>(kAppName, wxEmptyString, wxEmptyString, wxEmptyString);
  wxSetAssertHandler(checks);
  // Only Save writes the file: the toolkit's own way (on its way out, too)
  // removes the old file before putting the new one in its place.
  m_config->DisableAutoSave();
}

Settings::~Settings() = default;

wxString Settings::FilePath() {
  UseXdgLayout();
  return wxFileConfig::GetLocalFileName(kAppName);
}

bool Settings::Read(const wxString& key, wxString* value) const {
  wxLogNull quiet;
  return m_config->Read(key, value);
}

bool Settings::Read(const wxString& key, long* value) const {
  wxLogNull quiet;
  return m_config->Read(key, value);
}

bool Settings::Write(const wxString& key, const wxString& value) {
  wxLogNull quiet;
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
  m_config->Save(stream, wxConvUTF8);
  std::string bytes(stream.GetLength(), '\0');
  stream.CopyTo(&bytes[0], bytes.size());

  const wxFileName file(FilePath());
  // A fresh account may not have the folder yet.
  if (!file.DirExists()) wxFileName::Mkdir(file.GetPath(), 0700, wxPATH_MKDIR_FULL);
#ifdef __UNIX__
  const int error = ReplaceFile(file.GetFullPath().utf8_string(), bytes.data(), bytes.size());
  m_error = error ? wxSysErrorMsgStr(error) : wxString();
#else
  wxFile out;
  const bool saved = out.Create(file.GetFullPath(), true) &&
                     out.Write(bytes.data(), bytes.size()) == bytes.size() && out.Flush();
  m_error = saved ? wxString() : wxSysErrorMsgStr();
#endif
  return m_error.empty();
}
