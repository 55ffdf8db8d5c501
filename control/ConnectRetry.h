#pragma once

#include <algorithm>

// When a port that is listed but was not connected (the system refused, or
// did not answer in time) is tried again, if no news of the ports comes
// first: soon after the first failure, then half as often each time, and
// never more than kLongestGap apart for as long as it keeps failing.
// Nothing is due once a try worked or there is nothing listed to try, so
// that a program with everything connected never wakes for it. Times are
// seconds on one steady clock.
class ConnectRetry {
 public:
  static constexpr double kFirstGap = 0.1;
  static constexpr double kLongestGap = 2.0;

  // A try failed at `now`: the next is due a gap later.
  void Failed(double now) {
    m_gap = m_failed == 0 ? kFirstGap : std::min(m_gap * 2, kLongestGap);
    ++m_failed;
    m_at = now + m_gap;
  }
  // A try worked, or nothing is to be tried: nothing is due.
  void Settled() { m_failed = 0; }
  bool Due() const { return m_failed > 0; }
  // When the next try is due, while one is.
  double At() const { return m_at; }

 private:
  int m_failed = 0;
  double m_gap = 0;
  double m_at = 0;
};
