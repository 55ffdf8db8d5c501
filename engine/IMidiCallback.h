#pragma once

#include <cstdint>

#include "Guitar.h"
#include "MidiBackend.h"

// How the engine reaches the window.
class IMidiCallback {
 public:
  virtual ~IMidiCallback() = default;
  // On the worker thread. frets[s] is the fret played on string index s in
  // the chord, or kNoFret when that string was not played.
  virtual void OnChordSent(const int frets[kStringCount]) = 0;
  // On the worker thread: notes came faster than the worker took them and
  // `total` have been dropped since the engine started.
  virtual void OnNotesDropped(std::uint64_t total) { (void)total; }
  // On the worker thread: messages for the output port found no room on
  // their way out (or the MIDI system refused them) and `total` have been
  // lost since the engine started.
  virtual void OnSendsDropped(std::uint64_t total) { (void)total; }
  // On one of the MIDI system's own threads: the port lists or the system
  // changed.
  virtual void OnMidiNews(const MidiNews& news) { (void)news; }
  // The string monitor (MidiThread::Monitor) has news: once, until the
  // window rearms it.
  virtual void OnMonitorChanged() {}
  // On the worker thread, while learning: note-ons wait for
  // MidiThread::TakeHeardNotes; once, until the window takes them.
  virtual void OnNotesHeard() {}
};
