/*
 * Carries each guitar setting to three places, the model's own copy, the engine and the settings
 * store, and tells the observers last, so they read finished values. Construction sends the stored
 * tunings through the same TypeTuning that later edits use, but applies the channel and velocities
 * to the engine directly. Once the engine is forgotten, the setters return without storing or
 * telling. Learning rests on a snapshot in m_before, whose presence is itself the learning flag;
 * PutBackBeforeLearning reads it, so it must run before EndLearning drops it.
 */
#include "GuitarModel.h"

#include <algorithm>
#include <utility>

#include "EngineSettings.h"
#include "NoteName.h"
#include "WorkerPass.h"

namespace {

int ClampVelocity(long velocity) {
  // The marker is tested before the clamp, which would otherwise turn it into an ordinary velocity
  // at one end of the range.
  return velocity == kFollowMinVelocity ? kFollowMinVelocity
                                        : static_cast<int>(std::clamp(velocity, 0L, 127L));
}

}  // namespace

GuitarModel::GuitarModel(EngineSettings& engine, Settings& settings,
                         std::function<void(bool saved)> saved)
    : m_engine(&engine), m_settings(settings), m_saved(std::move(saved)) {
  long stored;
  if (m_settings.Read(kFirstChannelKey, &stored))
    m_engine->SetFirstChannel(ClampFirstChannel(stored));
  m_firstChannel = m_engine->GetFirstChannel();

  for (int s = kStringCount - 1; s >= 0; --s) {
    // The engine's note is taken first, because TypeTuning leaves m_tuning alone when the stored
    // text names no note.
    m_tuning[s] = m_engine->GetTuning(s);
    std::string text = kStandardTuningNames[s];
    m_settings.Read(TuningKey(s), &text);
    TypeTuning(s, text);
  }

  for (int s = kStringCount - 1; s >= 0; --s) {
    m_velocity[s] = kFollowMinVelocity;
    // A stored value beyond the entry's range is taken as its end.
    if (m_settings.Read(StringVelocityKey(s), &stored) && stored != kFollowMinVelocity) {
      m_velocity[s] = ClampVelocity(std::max(stored, 0L));
      m_engine->SetStringMinVelocity(s, m_velocity[s]);
    }
  }
}

std::string GuitarModel::TuningKey(int string) { return "Tuning" + std::to_string(string); }

std::string GuitarModel::StringVelocityKey(int string) {
  return "MinVelocity" + std::to_string(string);
}

void GuitarModel::AddObserver(Observer& observer) { m_observers.push_back(&observer); }

void GuitarModel::RemoveObserver(Observer& observer) {
  m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), &observer),
                    m_observers.end());
}

template <typename Tell>
void GuitarModel::TellAll(Tell tell) {
  // An observer added or removed while told is not missed, nor told twice.
  const std::vector<Observer*> observers = m_observers;
  for (Observer* observer : observers) tell(*observer);
}

bool GuitarModel::Stored(bool saved) {
  if (m_saved) m_saved(saved);
  return saved;
}

void GuitarModel::SetFirstChannel(int channel) {
  if (!m_engine) return;
  m_firstChannel = ClampFirstChannel(channel);
  m_engine->SetFirstChannel(m_firstChannel);
  Stored(m_settings.Write(kFirstChannelKey, static_cast<long>(m_firstChannel)));
  TellAll([](Observer& o) { o.FirstChannelChanged(); });
}

bool GuitarModel::TuningKnown(int string) const {
  // An empty text counts as known although TypeTuning gets no note from it and keeps the last one.
  // The index is not checked here, so it must be 0 to kStringCount - 1.
  return m_text[string].empty() || ParseNoteName(m_text[string]).has_value();
}

void GuitarModel::TypeTuning(int string, const std::string& text) {
  if (!m_engine || string < 0 || string >= kStringCount) return;
  m_text[string] = text;
  const std::optional<int> note = text.empty() ? std::nullopt : ParseNoteName(text);
  if (note) {
    m_tuning[string] = *note;
    m_engine->SetTuning(string, *note);
    Stored(m_settings.Write(TuningKey(string), text));
    TellAll([string](Observer& o) { o.TuningChanged(string); });
  }
  TellAll([string](Observer& o) { o.TuningTyped(string); });
}

void GuitarModel::SetStringVelocity(int string, int velocity) {
  if (!m_engine || string < 0 || string >= kStringCount) return;
  m_velocity[string] = ClampVelocity(velocity);
  m_engine->SetStringMinVelocity(string, m_velocity[string]);
  Stored(m_settings.Write(StringVelocityKey(string), static_cast<long>(m_velocity[string])));
  TellAll([string](Observer& o) { o.StringVelocityChanged(string); });
}

Settings::Batch GuitarModel::Together() {
  // The callback holds `this`, so the batch must end before the model does.
  return Settings::Batch(m_settings, [this](bool saved) { Stored(saved); });
}

void GuitarModel::BeginLearning() {
  // A second call must not replace the snapshot with values that learning has already changed.
  if (Learning()) return;
  Kept kept;
  kept.firstChannel = m_firstChannel;
  for (int s = 0; s < kStringCount; ++s) {
    kept.text[s] = m_text[s];
    kept.tuning[s] = m_tuning[s];
    // The store's text is kept apart from the typed one: they differ when the last text typed
    // named no note, since TypeTuning does not store such a text.
    kept.hadStored[s] = m_settings.Read(TuningKey(s), &kept.stored[s]);
  }
  m_before = std::move(kept);
  TellAll([](Observer& o) { o.LearningChanged(true); });
}

// Sets the fields directly instead of calling TypeTuning, which would skip the engine for a text
// without a note and would store the typed text in place of the store's own. String velocities are
// not in the snapshot and stay as they are.
void GuitarModel::PutBackBeforeLearning() {
  if (!m_engine || !m_before) return;
  const Kept& kept = *m_before;
  const Settings::Batch together = Together();
  SetFirstChannel(kept.firstChannel);
  for (int s = 0; s < kStringCount; ++s) {
    // The text as it was typed, and the note the engine had of the last
    // text that named one.
    m_text[s] = kept.text[s];
    m_tuning[s] = kept.tuning[s];
    m_engine->SetTuning(s, m_tuning[s]);
    if (kept.hadStored[s]) Stored(m_settings.Write(TuningKey(s), kept.stored[s]));
    TellAll([s](Observer& o) {
      o.TuningChanged(s);
      o.TuningTyped(s);
    });
  }
}

void GuitarModel::EndLearning() {
  if (!Learning()) return;
  // Cleared before the observers are told, so that Learning() already answers false to them.
  m_before.reset();
  TellAll([](Observer& o) { o.LearningChanged(false); });
}
