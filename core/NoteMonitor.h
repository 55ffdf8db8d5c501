#pragma once

#include <atomic>
#include <cstdint>

#include "Decode.h"
#include "Guitar.h"
#include "NoteEvent.h"

// The latest note on one string and what became of it.
struct MonitorEntry {
  std::uint32_t serial = 0;  // changes with every new note; 0 before the first
  NoteFate fate = NoteFate::None;
  int note = 0;   // input note number
  int value = 0;  // the fret when sent, the velocity when too soft
};

// The latest note on a channel that is not a string.
struct OffStringEntry {
  std::uint32_t serial = 0;  // 0 before the first
  int channel = 0;           // 1..16
  int note = 0;
};

// What the engine made of each incoming note, for the window to show. The
// MIDI system's input thread writes what decoding decides, the worker what
// its pass decides; the window reads. Every entry is one atomic word, so
// no side ever waits or allocates, and the monitor never grows.
class NoteMonitor {
 public:
  NoteMonitor();

  // Input thread: a note-on came in (`in` from DecodeMessage). Returns the
  // note's serial, which its queued event carries to the worker.
  std::uint32_t Arrived(const IncomingNote& in);

  // Worker: what became of a queued note. Shown only while it is still the
  // string's latest note.
  void Handled(const NoteEvent& event, NoteFate fate);

  // Any writer, after writing: true once for the first change since the
  // window last looked; that writer then makes sure the window hears of it.
  bool TakeAnnouncement() { return !m_announced.exchange(true); }

  // Window: called before it looks, so that anything written while it
  // looks is announced again.
  void Rearm() { m_announced.store(false); }
  MonitorEntry String(int string) const;
  OffStringEntry OffString() const;
  // The channels (bit 0 is channel 1) that note-ons came in on, strings or
  // not, since the window last forgot them.
  std::uint32_t ChannelsSeen() const { return m_channelsSeen.load(std::memory_order_relaxed); }
  void ForgetChannels() { m_channelsSeen.store(0, std::memory_order_relaxed); }

 private:
  std::uint32_t m_nextSerial = 1;  // the input thread's
  std::atomic<std::uint64_t> m_strings[kStringCount];
  std::atomic<std::uint64_t> m_offString{0};
  std::atomic<std::uint32_t> m_channelsSeen{0};
  std::atomic<bool> m_announced{false};
};

// The first channel that would make the channels in `seen` (bit 0 is
// channel 1) strings, when they are six or fewer neighbours and the
// guitar's first channel would not already do so; 0 otherwise.
int SuggestedFirstChannel(std::uint32_t seen, int firstChannel);

// 1 or 2 when `note` lies exactly one or two octaves below a string tuned
// to `tuning`, as when the tuning was typed an octave or two too high;
// 0 otherwise.
int OctavesTooHigh(int note, int tuning);
