#pragma once

#include "Clock.h"
#include "Guitar.h"
#include "MidiThread.h"

// Hands `notes` note-ons straight to the engine's input callback, standing
// in for an input port: strings 1 to 6 in turn, frets 0 to 11, each note
// later than the one before. Each is played (a fret and a strike message)
// once it is due.
inline void PlayStraightIn(MidiThread* engine, int notes) {
  for (int i = 0; i < notes; ++i) {
    const int string = i % kStringCount;
    const unsigned char note[] = {static_cast<unsigned char>(0x90 | string),
                                  static_cast<unsigned char>(kStandardTuning[string] + i % 12),
                                  100};
    MidiThread::OnMidiInput(note, 3, EngineClock(), engine);
  }
}
