#pragma once

#include <cmath>

// The window draws what changed on ticks of one clock, kFramesPerSecond a
// second: the sent notes grid and the string monitor are looked at on the
// same frame (FramePacer), and the monitor's lights go out on a tick, so
// that what changed is drawn in one go. Twenty a second: a fret number read at a glance
// needs no more, and each frame costs the toolkit a round of drawing (at
// 30, the window cost half as much again while the guitar played). Times
// are seconds on one steady clock.
inline constexpr int kFramesPerSecond = 20;

// Milliseconds from `now` to the next tick (at least 1).
inline int MsToNextTick(double now) {
  const double period = 1.0 / kFramesPerSecond;
  const double next = (std::floor(now / period) + 1) * period;
  const int ms = static_cast<int>(std::ceil((next - now) * 1000));
  return ms < 1 ? 1 : ms;
}

// Milliseconds from `now` to the first tick at or after `at` (at least 1).
inline int MsToTickAfter(double now, double at) {
  if (at <= now) return MsToNextTick(now);
  const double period = 1.0 / kFramesPerSecond;
  const double tick = std::ceil(at / period) * period;
  const int ms = static_cast<int>(std::ceil((tick - now) * 1000));
  return ms < 1 ? 1 : ms;
}

// Paces the window's frames while the guitar plays. Word of news starts
// them: the first frame comes on the next tick, never on the one the last
// frame came on. A frame that found something new to show asks for the
// next tick, so that while the guitar plays the window wakes once a tick
// and no news needs to wake it; the first frame that finds nothing new ends
// them, and the window sleeps until word comes again. Times are seconds on
// one steady clock.
class FramePacer {
 public:
  // Word of news at `now`: the milliseconds to wait for the frame, or 0
  // when a frame is waited for already.
  int News(double now) {
    if (m_due) return 0;
    m_due = true;
    return MsToTickAfter(now, m_last + 0.5 / kFramesPerSecond);
  }
  // The frame came at `now` and found something new to show, or not: the
  // milliseconds to wait for the next, or 0 when none is to come.
  int Framed(double now, bool changed) {
    m_last = now;
    m_due = changed;
    return changed ? MsToTickAfter(now, now + 0.5 / kFramesPerSecond) : 0;
  }
  // Whether a frame is waited for.
  bool Due() const { return m_due; }

 private:
  bool m_due = false;
  double m_last = -1;  // when the last frame came
};
