/*
 * Turns an array of message slots, where an empty string means no message, into one line or a full
 * list, and words a few notices. The overloads that take a leading slot fall back to the plain
 * ones when that slot has nothing to show. Nothing is kept between calls.
 */
#include "StatusLine.h"

namespace {

// "%s (+%d more)"
std::string WithMore(const std::string& message, int more) {
  return message + " (+" + std::to_string(more) + " more)";
}

}  // namespace

std::string ComposeStatus(const std::string* slots, int count) {
  int used = 0;
  // Stays -1 until a message is found; the return for no messages comes before it is used as an
  // index.
  int first = -1;
  for (int i = 0; i < count; ++i) {
    if (slots[i].empty()) continue;
    if (first < 0) first = i;
    ++used;
  }
  if (used == 0) return {};
  if (used == 1) return slots[first];
  // With messages in slots 1, 3 and 4, used is 3 and slot 1's text gets " (+2 more)".
  return WithMore(slots[first], used - 1);
}

std::string StatusDetails(const std::string* slots, int count) {
  std::string details;
  for (int i = 0; i < count; ++i) {
    if (slots[i].empty()) continue;
    if (!details.empty()) details += '\n';
    details += slots[i];
  }
  return details;
}

std::string ComposeStatus(const std::string* slots, int count, int first) {
  // The range is tested before the slot is read, so -1 never indexes the array.
  if (first < 0 || first >= count || slots[first].empty()) return ComposeStatus(slots, count);
  int others = 0;
  for (int i = 0; i < count; ++i) {
    if (i != first && !slots[i].empty()) ++others;
  }
  if (others == 0) return slots[first];
  return WithMore(slots[first], others);
}

std::string StatusDetails(const std::string* slots, int count, int first) {
  if (first < 0 || first >= count || slots[first].empty()) return StatusDetails(slots, count);
  std::string details = slots[first];
  for (int i = 0; i < count; ++i) {
    // The leading message is not empty, so every other one can bring its line break in front.
    if (i != first && !slots[i].empty()) details += '\n' + slots[i];
  }
  return details;
}

std::string NotesDroppedText(long total) {
  if (total == 1) return "1 note dropped: it came faster than it could be handled";
  return std::to_string(total) + " notes dropped: they came faster than they could be handled";
}

std::string SendsDroppedText(long total) {
  if (total == 1) return "1 message not sent: the output port could not take it in time";
  return std::to_string(total) + " messages not sent: the output port could not take them in time";
}

std::string SettingsStatusText(bool saved, const std::string& error, const std::string& readNote,
                               const std::string& editNote) {
  if (!saved) return "Settings could not be saved: " + error;
  // With at least one note empty, joining them gives the other alone, without a stray separator.
  if (readNote.empty() || editNote.empty()) return readNote + editNote;
  return readNote + "; " + editNote;
}
