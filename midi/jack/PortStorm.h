#pragma once

// Tells a storm of port news (another program making and removing ports far
// faster than anyone plugs things in) from ordinary news, and when one is
// over. During a storm nobody asks the server for word of each port: the
// lists are looked at every kLookGap instead, and word is asked for again
// once they held still for kStill. Times are seconds on one steady clock.
class PortStorm {
 public:
  // This many notices within kSpan make a storm: a device or a program that
  // comes brings a few ports, or a few hundred at most, in one go.
  static constexpr int kNotices = 400;
  static constexpr double kSpan = 1.0;
  static constexpr double kLookGap = 0.25;
  static constexpr double kStill = 1.0;

  // A notice of a port made or removed, at `now`; true when it starts a
  // storm. Notices during a storm are not counted.
  bool Notice(double now) {
    if (m_storming) return false;
    if (m_count == 0 || now - m_spanStart > kSpan) {
      m_spanStart = now;
      m_count = 0;
    }
    if (++m_count < kNotices) return false;
    Begin(now);
    return true;
  }
  // A storm taken to begin at `now` whatever the notices: word of each port
  // could not be asked for again.
  void Begin(double now) {
    m_storming = true;
    m_count = 0;
    m_stillSince = now;
  }
  // During a storm: the lists were looked at, at `now`, and differed from
  // the look before or not. True when the storm is over: they held still
  // for kStill.
  bool Looked(double now, bool changed) {
    if (!m_storming) return false;
    if (changed) m_stillSince = now;
    if (now - m_stillSince < kStill) return false;
    m_storming = false;
    return true;
  }
  bool Storming() const { return m_storming; }

 private:
  bool m_storming = false;
  int m_count = 0;
  double m_spanStart = 0;
  double m_stillSince = 0;
};
