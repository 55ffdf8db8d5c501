#include "StatusLine.h"

wxString ComposeStatus(const wxString* slots, int count) {
  int used = 0;
  int first = -1;
  for (int i = 0; i < count; ++i) {
    if (slots[i].empty()) continue;
    if (first < 0) first = i;
    ++used;
  }
  if (used == 0) return wxString();
  if (used == 1) return slots[first];
  return wxString::Format("%s (+%d more)", slots[first], used - 1);
}

wxString StatusDetails(const wxString* slots, int count) {
  wxString details;
  for (int i = 0; i < count; ++i) {
    if (slots[i].empty()) continue;
    if (!details.empty()) details += '\n';
    details += slots[i];
  }
  return details;
}

wxString ComposeStatus(const wxString* slots, int count, int first) {
  if (first < 0 || first >= count || slots[first].empty()) return ComposeStatus(slots, count);
  int others = 0;
  for (int i = 0; i < count; ++i) {
    if (i != first && !slots[i].empty()) ++others;
  }
  if (others == 0) return slots[first];
  return wxString::Format("%s (+%d more)", slots[first], others);
}

wxString StatusDetails(const wxString* slots, int count, int first) {
  if (first < 0 || first >= count || slots[first].empty()) return StatusDetails(slots, count);
  wxString details = slots[first];
  for (int i = 0; i < count; ++i) {
    if (i != first && !slots[i].empty()) details += '\n' + slots[i];
  }
  return details;
}

wxString NotesDroppedText(long total) {
  if (total == 1) return "1 note dropped: it came faster than it could be handled";
  return wxString::Format("%ld notes dropped: they came faster than they could be handled", total);
}

wxString SendsDroppedText(long total) {
  if (total == 1) return "1 message not sent: the output port could not take it in time";
  return wxString::Format("%ld messages not sent: the output port could not take them in time",
                          total);
}

wxString SettingsStatusText(bool saved, const wxString& error, const wxString& readNote,
                            const wxString& editNote) {
  if (!saved) return "Settings could not be saved: " + error;
  if (readNote.empty() || editNote.empty()) return readNote + editNote;
  return readNote + "; " + editNote;
}
