#pragma once

#include <cstddef>

#include "NoteEvent.h"

// Turns one incoming MIDI message into a queued event. Note-on on channels
// 1 to 6 whose fret against `tuning` lies in 0..24 becomes a note event;
// note-off on channels 1 to 6 becomes a release. Everything else, and any
// note message shorter than three bytes, yields false.
bool DecodeMessage(const unsigned char* data, std::size_t size, const int tuning[6], double now,
                   NoteEvent& event);
