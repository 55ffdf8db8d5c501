/*
 * Turns reports of state into log lines, returning an empty string when there is nothing new to
 * say. Each direction remembers its last status, port and failure, so Status and Connected, which
 * share that memory, don't tell the same event twice. Saves and outside edits are told when their
 * state changes. Drop counts are told at once the first time; after that Dropped only stores a
 * total that comes too early, DueAt gives the time it may be told, and Wake tells it then.
 */
#include "BoxLog.h"

#include <utility>

namespace {

const char* Name(Direction direction) { return direction == Direction::Input ? "Input" : "Output"; }

}  // namespace

std::string BoxLog::Status(Direction direction, const std::string& text, bool chosen) {
  Side& side = Of(direction);
  // Compared before anything else, and an empty text is stored too, so a trouble that goes away
  // and comes back is told again.
  if (text == side.status) return {};
  side.status = text;
  if (text.empty()) return {};
  // A status to tell means the port is gone, so the next Connected for the same name prints a line
  // instead of being taken for a repeat.
  side.connected = false;
  // A port that did not connect has said so already (Connected).
  if (std::exchange(side.failureStatusDue, false)) return {};
  // The exchange clears the flag as it reads it: one status after a failed connection is
  // swallowed, and the next different one is told.
  if (chosen) return text;
  // Nothing chosen: what to do about it, from a terminal.
  return text + ". See fretlaned --list, then choose one with fretlaned --" +
         (direction == Direction::Input ? "input" : "output") + " NAME";
}

std::string BoxLog::SystemStatus(const std::string& text) {
  if (text == m_systemStatus) return {};
  m_systemStatus = text;
  return text;
}

std::string BoxLog::Connected(Direction direction, const std::string& name, bool opened) {
  Side& side = Of(direction);
  if (!opened) {
    // Retries of the same port fail silently after the first line; a failure of another port is
    // told.
    if (side.failed && side.name == name) return {};
    side.connected = false;
    side.failed = true;
    side.failureStatusDue = true;
    side.name = name;
    return std::string(Name(direction)) + " port '" + name + "' did not connect; trying it again";
  }
  if (side.connected && side.name == name) return {};
  // Looks at whether this direction was ever connected, not at the name, so moving from one port
  // to another also reads "Reconnected".
  const bool again = side.everConnected;
  side.connected = side.everConnected = true;
  side.failed = side.failureStatusDue = false;
  side.name = name;
  // Forgets the old status, so that the same trouble after this connection is told anew.
  side.status.clear();
  return std::string(again ? "Reconnected" : "Connected") + " the " +
         (direction == Direction::Input ? "input" : "output") + " to '" + name + "'";
}

std::string BoxLog::Saved(bool saved, const std::string& path, const std::string& error) {
  if (saved) {
    if (!m_saveFailed) return {};
    m_saveFailed = false;
    m_saveError.clear();
    return "Settings saved to " + path + " again";
  }
  // A save that keeps failing for the same reason is told once; a new reason gets its own line.
  if (m_saveFailed && error == m_saveError) return {};
  m_saveFailed = true;
  m_saveError = error;
  return "Could not save the settings to " + path + (error.empty() ? "" : ": " + error) +
         "; they are kept until a save works";
}

std::string BoxLog::Edited(bool edited, const std::string& path) {
  // Tells only the change from false to true. A false report arms it again for the next edit.
  const bool told = m_editTold;
  m_editTold = edited;
  if (!edited || told) return {};
  return "Settings file " + path +
         " edited outside fretlaned: its edits are kept for the next start";
}

std::string BoxLog::CountLine(Drop kind, std::uint64_t total) {
  const std::string count = std::to_string(total);
  if (kind == Drop::Notes)
    return count + (total == 1 ? " note" : " notes") +
           " dropped since the start: they came faster than they could be taken";
  return count + (total == 1 ? " message" : " messages") + " to the receiver lost since the start";
}

std::string BoxLog::Dropped(Drop kind, std::uint64_t total, double now) {
  Count& count = Of(kind);
  // Totals run from the start, so one that has not grown brings no news.
  if (total <= count.total) return {};
  count.total = total;
  // A negative toldAt means never told, and the first drop is told at once. With 1 told at 10 s, a
  // total of 5 at 30 s is only stored; DueAt then gives 70, when Wake tells 5.
  if (count.toldAt >= 0 && now - count.toldAt < kCountEvery) return {};
  count.told = total;
  count.toldAt = now;
  return CountLine(kind, total);
}

std::vector<std::string> BoxLog::Wake(double now) {
  std::vector<std::string> lines;
  for (Drop kind : {Drop::Notes, Drop::Sends}) {
    Count& count = Of(kind);
    // A total that differs from the told one has been through Dropped's first line, so toldAt
    // holds a real time here.
    if (count.total == count.told || now - count.toldAt < kCountEvery) continue;
    count.told = count.total;
    count.toldAt = now;
    lines.push_back(CountLine(kind, count.total));
  }
  return lines;
}

double BoxLog::DueAt() const {
  double due = -1;
  for (const Count* count : {&m_notes, &m_sends}) {
    if (count->total == count->told) continue;
    const double at = count->toldAt + kCountEvery;
    // The earlier of the two waiting counts decides; -1 stands for no wait.
    if (due < 0 || at < due) due = at;
  }
  return due;
}
