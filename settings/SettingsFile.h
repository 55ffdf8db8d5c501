#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The settings file as the system holds it: read within bounds, and replaced
// in one step. Plain code with no toolkit; what the system is asked is in
// one file per system (SettingsFilePosix.cpp, SettingsFileWindows.cpp), the
// rest here. Paths are in UTF-8.
//
// A settings file is a few hundred bytes. What is read of one is bounded so
// that a file grown huge by accident, or garbage, cannot slow the start: at
// most kKeepAtMost bytes of it are kept (kLinesAtMost lines), lines longer
// than kLongestLine are left out, and the file is looked through no further
// than kScanAtMost. The lines are counted too: the toolkit's reader, which
// earlier versions used, slowed with the square of them.
namespace settings_file {

constexpr std::size_t kKeepAtMost = 64 * 1024;
constexpr std::size_t kLinesAtMost = 1000;
constexpr std::size_t kLongestLine = 4096;
constexpr std::size_t kScanAtMost = 16 * 1024 * 1024;

// Why the rest of a file was not read.
enum class Cut {
  None,   // it was read to its end
  Lines,  // kLinesAtMost lines were kept already
  Bytes,  // the next line would have kept more than kKeepAtMost bytes
  Scan    // kScanAtMost bytes were looked through, and there is more
};

// What tells one version of a file from another without reading it: which
// file it is (the system's numbers for its volume and for the file on it),
// its size, and when its content last changed, to the nanosecond where the
// system keeps time that finely. A file changed in place changes its time
// (and mostly its size); a file replaced, as editors and Replace do it, is
// another file. Only an edit in place that keeps the size and falls within
// the same tick of the system's file clock as the version before looks the
// same.
struct Stamp {
  bool file = false;  // a plain file is there; all else is 0 when not
  std::uint64_t volume = 0;
  std::uint64_t id = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since 1970

  bool operator==(const Stamp& other) const {
    return file == other.file && volume == other.volume && id == other.id && size == other.size &&
           modified == other.modified;
  }
  bool operator!=(const Stamp& other) const { return !(*this == other); }
};

// The stamp of the file `path` names, a link followed; no file (a Stamp
// with `file` false) when nothing is there, or no plain file. One look at
// the system, no reading.
Stamp StampOf(const std::string& path);

// What reading a file kept, and what it met besides.
struct Text {
  // The lines kept, each with a newline at its end, without a mark of the
  // encoding at the start.
  std::string kept;
  std::size_t lines = 0;  // lines kept
  Cut cut = Cut::None;
  // Lines left out, each too long, holding a NUL byte, or not UTF-8 as the
  // store reads it; each is counted in one of these, in that order.
  std::size_t tooLong = 0;
  std::size_t withNul = 0;
  std::size_t notUtf8 = 0;
  // Why the file could not be read, as the system's error number (errno on
  // POSIX, GetLastError's on Windows); 0 when it could, or when there was
  // nothing to read. What was kept before the error is kept.
  int error = 0;
  // The file as it was when it was opened for reading; no file when none
  // could be.
  Stamp stamp;
  // Whether the file's last line has no end, as a file still being written
  // has it. When that line was kept, it is the last of `kept`, its last
  // `unendedBytes` bytes (the newline added counted).
  bool unended = false;
  std::size_t unendedBytes = 0;
  // Whether the file went on changing while ReadSettled read it, for as
  // long as it waited: what was read may be any part of a write.
  bool changing = false;

  bool WasCut() const { return cut != Cut::None; }
  bool AnyDropped() const { return tooLong + withNul + notUtf8 > 0; }
  // The lines kept that the file holds whole: `kept` without an unended
  // last line.
  std::string_view Ended() const {
    return std::string_view(kept).substr(0, kept.size() - unendedBytes);
  }
};

// Whether `bytes` is UTF-8 as the store reads it: each lead byte (0xC2 to
// 0xF4) is followed by as many continuation bytes as it announces. As the
// toolkit checks it, no more: the code points themselves are not looked at.
bool IsStoreUtf8(std::string_view bytes);

// Keeps what a file's bytes hold of text within the bounds above, taking
// them piece by piece as they are read: a line may span any number of
// pieces. What Read does with the bytes, apart from the system.
class TextKeeper {
 public:
  // How many more bytes are worth reading: none once the file was cut, or
  // kScanAtMost were looked through.
  std::size_t Wanted() const;
  // The next `size` bytes of the file, at most Wanted().
  void Take(const char* bytes, std::size_t size);
  // The end of reading: `fileSize` is the file's size as the system says
  // (a file larger than what was looked through is cut), `error` why
  // reading stopped early (0 when it reached the end).
  Text Finish(std::uint64_t fileSize, int error);  // once, last

 private:
  void Keep(const char* line, std::size_t size);

  Text m_text;
  std::string m_line;  // the line being read, up to one byte past the longest
  bool m_overlong = false;
  std::size_t m_scanned = 0;
};

// Reads the file at `path`, as far as it holds text the store can use. A
// link is followed. Only a plain file is read: nothing there, a folder, a
// pipe or a device (a pipe would wait for a writer, a device may never end)
// reads as empty, with no error; a save then says what is wrong.
Text Read(const std::string& path);

// How long a file must have been left alone before ReadSettled takes what
// it reads of it, and how long at most it waits for that.
constexpr std::chrono::milliseconds kSettleQuiet{50};
constexpr std::chrono::milliseconds kSettleAtMost{1000};

// Reads the file at `path` as Read does, once it has settled: read again
// while it changes during a read (which its stamp before and after tells),
// and, with `quiet` given, until it has not changed for that long (by its
// own time, or by what was seen of it where that clock is not this one's).
// An editor that writes a file in place empties it first and then writes
// it: what is read in between is neither the old file nor the new one.
// After kSettleAtMost the last reading is taken, marked `changing`.
Text ReadSettled(const std::string& path, std::chrono::milliseconds quiet);

// The folder where the desktop's rules (XDG) keep a user's configuration:
// `configHome` (XDG_CONFIG_HOME's value; null when it is not set) when it
// is an absolute path, else the folder .config in the home folder `home`.
// A relative path is ignored, as the rules say: from each working folder it
// would name another folder, and each would hold a settings file of its own.
// Without the slashes at its end, "/" apart.
std::string ConfigFolder(const char* configHome, const std::string& home);

// Makes the folder that holds the file `path` names, and each folder on
// the way to it, when they are not there yet; only the user may enter the
// ones made. False when one could not be made (a save then tells why).
bool MakeFolderOf(const std::string& path);

// The system's words for its error number `error` (errno on POSIX,
// GetLastError's on Windows), as the status line tells them.
std::string ErrorText(int error);

// Why a replace failed.
struct Failure {
  int error = 0;         // the system's error (errno, GetLastError's); 0 when none
  std::string notAFile;  // or what stands where the file goes: "<path> is a named pipe, not a file"

  bool Failed() const { return error != 0 || !notAFile.empty(); }
};

// Makes `bytes` the content of the file `path` names, in one step: the
// whole new file is written beside it and synced, then renamed over it, and
// the folder is synced so that the rename lasts too. The file is always
// either the old one or the new one, however the program ends. The old file
// is never removed first; a link is followed and stays a link, and the new
// file takes the old one's permissions (a new one is made as the user's new
// files are). Only a plain file is replaced: anything else there (a folder,
// a pipe, a device) is left as it is. When it fails, nothing of the attempt
// is left behind. When it works, `*replaced` (when given) is the stamp of
// the new file.
Failure Replace(const std::string& path, std::string_view bytes, Stamp* replaced = nullptr);

}  // namespace settings_file
