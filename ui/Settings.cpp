#include "Settings.h"

#include <wx/debug.h>
#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef __UNIX__
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char kAppName[] = "Fretlane";

// A settings file is a few hundred bytes. What is read of one is bounded so
// that a file grown huge by accident, or garbage, cannot slow the start:
// at most this much is kept, lines longer than a line can sensibly be are
// left out, and the file is looked through no further than this. The
// toolkit's reading slows with the square of the lines, hence a count too.
constexpr std::size_t kKeepAtMost = 64 * 1024;
constexpr std::size_t kLinesAtMost = 1000;
constexpr std::size_t kLongestLine = 4096;
constexpr std::size_t kScanAtMost = 16 * 1024 * 1024;

// What reading the file met besides settings.
struct FileRead {
  std::string error;      // why it could not be read, in the system's words
  bool cut = false;       // too large: the rest was not read
  bool dropped = false;   // lines left out: too long, not text, not UTF-8
  std::size_t lines = 0;  // lines kept
};

// Keeps `line` (without its end) when it is text the store can hold.
void KeepLine(const char* line, std::size_t size, std::string* kept, FileRead* read) {
  if (size > kLongestLine || std::memchr(line, '\0', size) ||
      (size > 0 && wxString::FromUTF8(line, size).empty())) {
    read->dropped = true;
    return;
  }
  if (kept->size() + size + 1 > kKeepAtMost || read->lines == kLinesAtMost) {
    read->cut = true;
    return;
  }
  ++read->lines;
  kept->append(line, size);
  kept->push_back('\n');
}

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

void UseXdgLayout() {
#if defined(__UNIX__) && !defined(__APPLE__)
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
#endif
}

#ifdef __UNIX__

// What a path that is not a plain file is, in words.
std::string NotAFile(const std::string& path, mode_t mode) {
  const char* kind = S_ISFIFO(mode)                   ? "a named pipe"
                     : S_ISSOCK(mode)                 ? "a socket"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                      : "something else";
  return path + " is " + kind + ", not a file";
}

// Reads the settings file at `path` into `kept`, as far as it holds text
// the store can use. Only a plain file is read: a pipe or a device behind
// the name is not opened (a pipe would wait for a writer, a device may
// never end).
FileRead ReadFile(const std::string& path, std::string* kept) {
  FileRead read;
  struct stat file;
  if (stat(path.c_str(), &file) != 0) {
    // Nothing there (or a file where a folder should be): nothing to read,
    // and a save says what is wrong.
    if (errno != ENOENT && errno != ENOTDIR) read.error = wxSysErrorMsgStr(errno).utf8_string();
    return read;
  }
  // Not a file: nothing to read, and a save says why it cannot be made.
  if (!S_ISREG(file.st_mode)) return read;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    read.error = wxSysErrorMsgStr(errno).utf8_string();
    return read;
  }
  if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
    close(fd);
    return read;
  }
  std::string line;  // the line being read, up to one byte past the longest
  bool overlong = false;
  std::size_t scanned = 0;
  std::vector<char> buffer(64 * 1024);
  while (scanned < kScanAtMost && !read.cut) {
    const ssize_t got = ::read(fd, buffer.data(), std::min(buffer.size(), kScanAtMost - scanned));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      read.error = wxSysErrorMsgStr(errno).utf8_string();
      break;
    }
    if (got == 0) break;
    scanned += static_cast<std::size_t>(got);
    const char* at = buffer.data();
    const char* const end = at + got;
    while (at < end && !read.cut) {
      const char* const newline = static_cast<const char*>(std::memchr(at, '\n', end - at));
      const char* const stop = newline ? newline : end;
      if (!overlong) {
        line.append(at, std::min<std::size_t>(stop - at, kLongestLine + 1 - line.size()));
        overlong = line.size() > kLongestLine;
      }
      if (!newline) break;
      KeepLine(line.data(), overlong ? kLongestLine + 1 : line.size(), kept, &read);
      line.clear();
      overlong = false;
      at = newline + 1;
    }
  }
  close(fd);
  if (scanned >= kScanAtMost && static_cast<std::size_t>(file.st_size) > scanned) read.cut = true;
  // The last line needs no end, unless the file was not read to its end.
  if (!read.cut && read.error.empty() && (overlong || !line.empty()))
    KeepLine(line.data(), overlong ? kLongestLine + 1 : line.size(), kept, &read);
  // A mark of the encoding at the start is not part of the first key.
  if (kept->compare(0, 3, "\xEF\xBB\xBF") == 0) kept->erase(0, 3);
  return read;
}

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
// Only a plain file is replaced: anything else there (a pipe, a device) is
// left as it is, and kNotAFile returned with `*notAFile` saying what it is.
constexpr int kNotAFile = -1;
int ReplaceFile(std::string path, const char* bytes, std::size_t size, std::string* notAFile) {
  if (const int error = FollowLinks(&path)) return error;
  struct stat there;
  if (lstat(path.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
    if (S_ISDIR(there.st_mode)) return EISDIR;
    *notAFile = NotAFile(path, there.st_mode);
    return kNotAFile;
  }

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
  std::string bytes;
#ifdef __UNIX__
  const FileRead read = ReadFile(FilePath().utf8_string(), &bytes);
#else
  FileRead read;
  {
    wxLogNull quiet;
    wxFile in;
    if (wxFileExists(FilePath()) && in.Open(FilePath())) {
      bytes.resize(kKeepAtMost);
      const ssize_t got = in.Read(&bytes[0], bytes.size());
      bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
  }
#endif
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
  m_tidy = read.cut || read.lines > kLinesAtMost / 2 || bytes.size() > kKeepAtMost / 2;

  if (!read.error.empty()) {
    m_readNote = "Settings could not be read: " + read.error;
    m_unreadable = true;
  } else if (read.cut) {
    m_readNote = "Settings file too large: only its beginning was read";
    if (read.dropped || complaints.Any()) m_readNote += ", and some lines were ignored";
  } else if (read.dropped || complaints.Any()) {
    m_readNote = "Settings file: some lines were ignored";
  }
}

Settings::~Settings() = default;

wxString Settings::FilePath() {
  UseXdgLayout();
  return wxFileConfig::GetLocalFileName(kAppName);
}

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
#ifdef __UNIX__
  std::string notAFile;
  const int error =
      ReplaceFile(file.GetFullPath().utf8_string(), bytes.data(), bytes.size(), &notAFile);
  m_error = error == kNotAFile ? wxString::FromUTF8(notAFile)
            : error            ? wxSysErrorMsgStr(error)
                               : wxString();
#else
  wxFile out;
  const bool saved = out.Create(file.GetFullPath(), true) &&
                     out.Write(bytes.data(), bytes.size()) == bytes.size() && out.Flush();
  m_error = saved ? wxString() : wxSysErrorMsgStr();
#endif
  // A file that could not be read holds everything now.
  if (m_error.empty() && m_unreadable) {
    m_readNote.clear();
    m_unreadable = false;
  }
  return m_error.empty();
}
