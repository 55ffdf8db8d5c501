#include "SettingsFile.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

namespace settings_file {

namespace {

// How long ReadSettled waits before it reads a file again that changed
// while it was read.
constexpr std::chrono::milliseconds kSettleStep{2};

}  // namespace

bool IsStoreUtf8(std::string_view bytes) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = at + bytes.size();
  while (at < end) {
    const unsigned char lead = *at++;
    if (lead < 0x80) continue;
    const std::size_t follow = lead < 0xC2   ? 0
                               : lead < 0xE0 ? 1
                               : lead < 0xF0 ? 2
                               : lead < 0xF5 ? 3
                                             : 0;
    if (follow == 0 || static_cast<std::size_t>(end - at) < follow) return false;
    for (std::size_t i = 0; i < follow; ++i)
      if ((*at++ & 0xC0) != 0x80) return false;
  }
  return true;
}

std::size_t TextKeeper::Wanted() const {
  return m_text.WasCut() ? 0 : kScanAtMost - std::min(m_scanned, kScanAtMost);
}

void TextKeeper::Take(const char* bytes, std::size_t size) {
  m_scanned += size;
  const char* at = bytes;
  const char* const end = bytes + size;
  while (at < end && !m_text.WasCut()) {
    const char* const newline = static_cast<const char*>(std::memchr(at, '\n', end - at));
    const char* const stop = newline ? newline : end;
    if (!m_overlong) {
      m_line.append(at, std::min<std::size_t>(stop - at, kLongestLine + 1 - m_line.size()));
      m_overlong = m_line.size() > kLongestLine;
    }
    if (!newline) break;
    Keep(m_line.data(), m_overlong ? kLongestLine + 1 : m_line.size());
    m_line.clear();
    m_overlong = false;
    at = newline + 1;
  }
}

Text TextKeeper::Finish(std::uint64_t fileSize, int error) {
  if (!m_text.WasCut() && m_scanned >= kScanAtMost && fileSize > m_scanned) m_text.cut = Cut::Scan;
  // The last line needs no end, unless the file was not read to its end;
  // one without is marked, as a file being written may have it.
  if (!m_text.WasCut() && error == 0 && (m_overlong || !m_line.empty())) {
    const std::size_t before = m_text.kept.size();
    Keep(m_line.data(), m_overlong ? kLongestLine + 1 : m_line.size());
    m_text.unended = true;
    m_text.unendedBytes = m_text.kept.size() - before;
  }
  m_line.clear();
  m_overlong = false;
  // A mark of the encoding at the start is not part of the first key.
  if (m_text.kept.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    m_text.kept.erase(0, 3);
    m_text.unendedBytes = std::min(m_text.unendedBytes, m_text.kept.size());
  }
  m_text.error = error;
  return std::move(m_text);
}

// Keeps `line` (without its end) when it is text the store can hold.
void TextKeeper::Keep(const char* line, std::size_t size) {
  if (size > kLongestLine) {
    ++m_text.tooLong;
    return;
  }
  if (std::memchr(line, '\0', size)) {
    ++m_text.withNul;
    return;
  }
  if (!IsStoreUtf8(std::string_view(line, size))) {
    ++m_text.notUtf8;
    return;
  }
  if (m_text.lines == kLinesAtMost) {
    m_text.cut = Cut::Lines;
    return;
  }
  if (m_text.kept.size() + size + 1 > kKeepAtMost) {
    m_text.cut = Cut::Bytes;
    return;
  }
  ++m_text.lines;
  m_text.kept.append(line, size);
  m_text.kept.push_back('\n');
}

Text ReadSettled(const std::string& path, std::chrono::milliseconds quiet) {
  using Steady = std::chrono::steady_clock;
  const Steady::time_point start = Steady::now();
  Stamp seen;  // the file as last seen, and since when it was so
  Steady::time_point seenSince = start;
  for (;;) {
    Text text = Read(path);
    const Stamp after = StampOf(path);
    const Steady::time_point now = Steady::now();
    if (after != seen) {
      seen = after;
      seenSince = now;
    }
    // The file's own time may run ahead of this clock (another machine's,
    // say): then only what was seen of it counts.
    const std::chrono::nanoseconds byItsTime(
        std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::system_clock::now().time_since_epoch())
            .count() -
        after.modified);
    const std::chrono::nanoseconds alone =
        std::max(after.file ? byItsTime : std::chrono::nanoseconds(quiet), now - seenSince);
    const bool same = after == text.stamp;
    if (text.error != 0 || (same && alone >= quiet)) return text;
    if (now - start >= kSettleAtMost) {
      text.changing = true;
      return text;
    }
    std::this_thread::sleep_for(same ? quiet - alone : std::chrono::nanoseconds(kSettleStep));
  }
}

namespace {

std::string WithoutEndSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string ConfigFolder(const char* configHome, const std::string& home) {
  if (configHome && configHome[0] == '/') return WithoutEndSlashes(configHome);
  const std::string base = WithoutEndSlashes(home);
  return (base == "/" ? "" : base) + "/.config";
}

}  // namespace settings_file
