#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Guitar.h"
#include "Settings.h"

class EngineSettings;

// The guitar as the player set it up: the channel of string 1, each open
// string's tuning as its entry was typed, and each string's own minimum
// velocity. It reads them from the settings store once, applies them to the
// engine, stores each change as it is made, and tells its observers. Plain
// code; the GUI thread.
//
// The keys: "FirstChannel", "Tuning0" to "Tuning5" (the text as typed),
// "MinVelocity0" to "MinVelocity5" (kFollowMinVelocity when the string
// follows the common minimum). String index 0 is string 1.
class GuitarModel {
 public:
  // Told of every change, whoever made it. Each has nothing to do by default.
  class Observer {
   public:
    virtual ~Observer() = default;
    // The first channel was set (to the same value or not).
    virtual void FirstChannelChanged() {}
    // A string's tuning text was set, whether it names a note or not.
    virtual void TuningTyped(int string) { (void)string; }
    // A string's open note (what the engine tunes it to) was set.
    virtual void TuningChanged(int string) { (void)string; }
    virtual void StringVelocityChanged(int string) { (void)string; }
    // Learning began or ended: while it runs, the player's entries are not
    // taken.
    virtual void LearningChanged(bool learning) { (void)learning; }
  };

  // Reads the store and applies what it holds to the engine; a tuning the
  // store lacks is standard tuning. Each tuning that names a note is stored
  // again. `saved` hears how each save went (Settings::Write's result).
  GuitarModel(EngineSettings& engine, Settings& settings, std::function<void(bool saved)> saved);

  static std::string TuningKey(int string);
  static std::string StringVelocityKey(int string);
  static constexpr char kFirstChannelKey[] = "FirstChannel";

  // Observers are told in the order they were added. An observer lives as
  // long as the model, or until it is removed.
  void AddObserver(Observer& observer);
  void RemoveObserver(Observer& observer);

  // From now on nothing is set: the engine is about to end.
  void ForgetEngine() { m_engine = nullptr; }

  int FirstChannel() const { return m_firstChannel; }
  // Taken as ClampFirstChannel takes it.
  void SetFirstChannel(int channel);

  // The entry's text as typed, which may name no note.
  const std::string& TuningText(int string) const { return m_text[string]; }
  // The open note the engine uses: the last text that named one.
  int Tuning(int string) const { return m_tuning[string]; }
  // Whether the text names a note, or is empty: false for a text the
  // status line calls unknown.
  bool TuningKnown(int string) const;
  // A text that names a note goes to the engine and the store; any other
  // leaves them as they were. Told either way.
  void TypeTuning(int string, const std::string& text);

  // 0 to 127, or kFollowMinVelocity.
  int StringVelocity(int string) const { return m_velocity[string]; }
  // A value beyond 0 to 127 is taken as the nearer end, kFollowMinVelocity
  // as it is.
  void SetStringVelocity(int string, int velocity);

  // While it lives, what is set is stored in one save, at its end.
  Settings::Batch Together();

  // Learning: what is set now is kept, to put back if learning is
  // cancelled.
  bool Learning() const { return m_before.has_value(); }
  void BeginLearning();
  // Puts back the first channel and each tuning (its text, its note, the
  // store's value) as they were when learning began, in one save. Learning
  // goes on until EndLearning.
  void PutBackBeforeLearning();
  void EndLearning();

 private:
  struct Kept {
    int firstChannel = kDefaultFirstChannel;
    std::string text[kStringCount];
    int tuning[kStringCount] = {};
    std::string stored[kStringCount];  // as the store has them
    bool hadStored[kStringCount] = {};
  };
  bool Stored(bool saved);
  template <typename Tell>
  void TellAll(Tell tell);

  EngineSettings* m_engine;
  Settings& m_settings;
  std::function<void(bool)> m_saved;
  std::vector<Observer*> m_observers;
  int m_firstChannel = kDefaultFirstChannel;
  std::string m_text[kStringCount];
  int m_tuning[kStringCount] = {};
  int m_velocity[kStringCount] = {};
  std::optional<Kept> m_before;
};
