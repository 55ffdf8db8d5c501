/*
 * Runs one learning of the guitar between the engine, which supplies heard notes, and the guitar's
 * model, which receives the results. The learner exists exactly while learning runs, so Learning()
 * needs no flag of its own. Start creates it, NotesHeard feeds it, and Done, Cancel or a Next in
 * the second step leads to End, which drops it.
 */
#include "LearnSession.h"

#include <string>

#include "Guitar.h"
#include "NoteName.h"
#include "Settings.h"

LearnSession::LearnSession(LearnSource& source, GuitarModel& guitar)
    : m_source(&source), m_guitar(guitar) {}

void LearnSession::ForgetEngine() {
  // Cancelled while the source is still set, because End has to switch the engine's learning off
  // through it.
  if (Learning()) Cancel();
  m_source = nullptr;
}

bool LearnSession::Start() {
  if (Learning() || !m_source) return false;
  m_learner = std::make_unique<GuitarLearner>(m_guitar.FirstChannel());
  m_noInput = !m_source->InputOpen();
  m_source->SetLearning(true);
  m_guitar.BeginLearning();
  return true;
}

void LearnSession::NotesHeard() {
  if (!m_source) return;
  if (!Learning()) {
    // Taken and thrown away, so that old notes are not handed to a learning started later.
    m_source->TakeHeardNotes([](const HeardNote&) {});
    return;
  }
  m_source->TakeHeardNotes([this](const HeardNote& note) { m_learner->Hear(note); });
  m_noInput = false;
  // May hold again on later calls in this step; ApplyStrings then changes only what differs from
  // the model.
  if (m_learner->CurrentStep() == GuitarLearner::Step::Strings &&
      m_learner->Strings().verdict == LearnedStrings::Verdict::Complete)
    ApplyStrings(m_learner->Strings());
}

bool LearnSession::CanGoOn() const {
  return Learning() && (m_learner->CurrentStep() == GuitarLearner::Step::Softness ||
                        m_learner->Strings().verdict == LearnedStrings::Verdict::Complete);
}

void LearnSession::Next() {
  if (!Learning()) return;
  if (m_learner->CurrentStep() == GuitarLearner::Step::Softness) {
    End();
    return;
  }
  m_learner->StartSoftness();
}

void LearnSession::Done() {
  if (!Learning()) return;
  if (m_learner->CurrentStep() == GuitarLearner::Step::Softness) {
    const Settings::Batch together = m_guitar.Together();
    for (int s = 0; s < kStringCount; ++s) {
      const int velocity = m_learner->MinVelocity(s);
      if (velocity != kNoNote) m_guitar.SetStringVelocity(s, velocity);
    }
  } else {
    const LearnedStrings& strings = m_learner->Strings();
    // A complete set was already applied by NotesHeard, so only a partial one is left to apply
    // here.
    if (strings.verdict == LearnedStrings::Verdict::Listening) ApplyStrings(strings);
  }
  End();
}

void LearnSession::Cancel() {
  if (!Learning()) return;
  m_guitar.PutBackBeforeLearning();
  End();
}

void LearnSession::ApplyStrings(const LearnedStrings& strings) {
  if (strings.heard == 0) return;
  const Settings::Batch together = m_guitar.Together();
  if (m_guitar.FirstChannel() != strings.firstChannel)
    m_guitar.SetFirstChannel(strings.firstChannel);
  for (int s = 0; s < kStringCount; ++s) {
    // A string with no note heard keeps the tuning it had.
    if (strings.tuning[s] == kNoNote) continue;
    const std::string name = NoteNameOf(strings.tuning[s]);
    if (m_guitar.TuningText(s) != name) m_guitar.TypeTuning(s, name);
  }
}

void LearnSession::End() {
  if (m_source) m_source->SetLearning(false);
  // References from Strings() point into the learner, so callers finish with them before calling
  // End.
  m_learner.reset();
  // The tuning takes the player's entries again.
  m_guitar.EndLearning();
}
