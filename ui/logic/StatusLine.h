#pragma once

#include <string>

// The status line's texts, in UTF-8: the window shows them as they are.

// The status line for a set of status slots: empty when no slot has a
// message, the one message when one has, and otherwise the lowest slot's
// message followed by how many more there are: "%s (+%d more)".
std::string ComposeStatus(const std::string* slots, int count);

// Every message of the slots, lowest slot first, one a line: what the
// status line's tooltip and a click on it show, so that none is hidden
// behind the count or an ellipsis. Empty when no slot has a message.
std::string StatusDetails(const std::string* slots, int count);

// The same, with the message of slot `first` ahead of every other when it
// has one (news that matters more than any port's, such as a setting that
// could not be saved), and the others after it as above; `first` -1 puts
// none ahead.
std::string ComposeStatus(const std::string* slots, int count, int first);
std::string StatusDetails(const std::string* slots, int count, int first);

// What the status line says once `total` incoming notes have been dropped
// because they came faster than the engine could take them.
std::string NotesDroppedText(long total);

// What the status line says once `total` messages for the output port have
// been lost because the way out was full (or the MIDI system refused them).
std::string SendsDroppedText(long total);

// What the status line says of the settings store after a write: why the
// save failed (`error`, in the system's words), or else what could not be
// read of the file and what a save kept of edits made to it on disk, either
// or both; empty when there is nothing to say.
std::string SettingsStatusText(bool saved, const std::string& error, const std::string& readNote,
                               const std::string& editNote);
