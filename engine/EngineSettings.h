#pragma once

// The engine's settings as the window changes them: the note filter and the
// tuning. GUI thread; the engine's threads read them without a lock.
class EngineSettings {
 public:
  virtual ~EngineSettings() = default;
  virtual int GetMinLength() = 0;
  virtual void SetMinLength(int ms) = 0;
  virtual int GetMinVelocity() = 0;
  virtual void SetMinVelocity(int velocity) = 0;
  // `note` is the MIDI note of the open string index `string` (0..5).
  virtual void SetTuning(int string, int note) = 0;
  virtual int GetTuning(int string) = 0;
};
