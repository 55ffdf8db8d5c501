#pragma once

#include <wx/string.h>

// The status line for a set of status slots: empty when no slot has a
// message, the one message when one has, and otherwise the lowest slot's
// message followed by how many more there are: "%s (+%d more)".
wxString ComposeStatus(const wxString* slots, int count);

// Every message of the slots, lowest slot first, one a line: what the
// status line's tooltip and a click on it show, so that none is hidden
// behind the count or an ellipsis. Empty when no slot has a message.
wxString StatusDetails(const wxString* slots, int count);

// The same, with the message of slot `first` ahead of every other when it
// has one (news that matters more than any port's, such as a setting that
// could not be saved), and the others after it as above; `first` -1 puts
// none ahead.
wxString ComposeStatus(const wxString* slots, int count, int first);
wxString StatusDetails(const wxString* slots, int count, int first);

// What the status line says once `total` incoming notes have been dropped
// because they came faster than the engine could take them.
wxString NotesDroppedText(long total);

// What the status line says once `total` messages for the output port have
// been lost because the way out was full (or the MIDI system refused them).
wxString SendsDroppedText(long total);

// What the status line says of the settings store after a write: why the
// save failed (`error`, in the system's words), or else what could not be
// read of the file and what a save kept of edits made to it on disk, either
// or both; empty when there is nothing to say.
wxString SettingsStatusText(bool saved, const wxString& error, const wxString& readNote,
                            const wxString& editNote);
