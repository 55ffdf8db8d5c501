#pragma once

#include <wx/string.h>

// The status line for a set of status slots: empty when no slot has a
// message, the one message when one has, and otherwise the lowest slot's
// message followed by how many more there are: "%s (+%d more)".
wxString ComposeStatus(const wxString* slots, int count);

// What the status line says once `total` incoming notes have been dropped
// because they came faster than the engine could take them.
wxString NotesDroppedText(long total);
