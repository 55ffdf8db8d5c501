#pragma once

#include <functional>
#include <memory>

#include "GuitarLearning.h"
#include "GuitarModel.h"
#include "NoteEvent.h"

// What learning needs of the engine. The owner's thread.
class LearnSource {
 public:
  virtual ~LearnSource() = default;
  // While on, every note-on is heard and nothing is sent to the receiver.
  virtual void SetLearning(bool on) = 0;
  // Hands the notes heard since the last call to `take`, oldest first.
  virtual void TakeHeardNotes(const std::function<void(const HeardNote&)>& take) = 0;
  // Whether an input port is open to hear the guitar on.
  virtual bool InputOpen() = 0;
};

// One learning of the guitar, from Start to Done or Cancel, as the window's
// learning step and a terminal's both run it: the engine hears every
// note-on and sends nothing meanwhile. The first step sets the first
// channel and the six tunings of the guitar's model as soon as six channels
// in a row are heard; Done sets what the step has (fewer strings, the
// minimum velocities) and ends; Cancel puts every setting back as it was
// before learning began. Plain code; the owner's thread.
class LearnSession {
 public:
  LearnSession(LearnSource& source, GuitarModel& guitar);

  // From now on the engine is not reached: it is about to end. Learning,
  // if it runs, is cancelled first.
  void ForgetEngine();

  bool Learning() const { return m_learner != nullptr; }
  // Begins learning; false when it runs already or there is no engine.
  bool Start();
  // The engine heard notes: they are taken (and dropped when not
  // learning).
  void NotesHeard();
  // Whether Next goes on: to the second step once six strings are known;
  // in the second step it is Skip, which always can.
  bool CanGoOn() const;
  // Next: on to the second step; in the second (Skip), ends with the strings
  // as set and each string's minimum velocity as it was.
  void Next();
  // Done: sets what the step has and ends.
  void Done();
  // Cancel: every setting as before.
  void Cancel();

  // While learning: what it heard and made of it.
  const GuitarLearner& Learner() const { return *m_learner; }
  // No input port was open as learning began, and nothing was heard since.
  bool NoInput() const { return m_noInput; }

 private:
  // Sets the strings the first step knows when they differ from the ones
  // set: the first channel and each tuning heard.
  void ApplyStrings(const LearnedStrings& strings);
  void End();

  LearnSource* m_source;
  GuitarModel& m_guitar;
  std::unique_ptr<GuitarLearner> m_learner;
  bool m_noInput = false;
};
