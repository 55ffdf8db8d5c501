#pragma once

// Paces the looks at the port lists while another program makes and
// removes ports in a burst or without end: news that comes within kMinGap
// of the last look is answered by one look once the gap is over, however
// much of it comes. The lists may lag that much; the notes never wait for
// them. Times are seconds on one steady clock.
class RefreshPacer {
 public:
  static constexpr double kMinGap = 0.2;

  struct Step {
    enum Kind { LookNow, LookLater, Nothing } kind = Nothing;
    double at = 0;  // for LookLater: when
  };
  // What to do on news at `now`: look now; or later, at `at`, and ask
  // nothing more until then; or nothing, as a look is due already.
  Step News(double now) {
    if (m_due) return {};
    if (!m_looked || now - m_last >= kMinGap) return {Step::LookNow, now};
    m_due = true;
    return {Step::LookLater, m_last + kMinGap};
  }
  // The lists were looked at, at `now`, whatever for.
  void Looked(double now) {
    m_looked = true;
    m_last = now;
    m_due = false;
  }

 private:
  bool m_looked = false;
  bool m_due = false;
  double m_last = 0;
};
