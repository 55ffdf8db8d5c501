#pragma once

// Raises the number of files the process may have open (the soft limit)
// toward what the system allows it (the hard limit), never lowering it. A
// low limit inherited from whoever started the program would otherwise be
// met deep inside the toolkit's and the MIDI systems' libraries, some of
// which do not survive it. Opens nothing; nothing to do where the system
// has no such limit.
void RaiseOpenFileLimit();
