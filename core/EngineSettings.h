#pragma once

class NoteMonitor;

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
  // The channel of string 1, 1 to 11 (string 6 is five above it).
  virtual int GetFirstChannel() = 0;
  virtual void SetFirstChannel(int channel) = 0;
  // A string's own minimum velocity (0 to 127), or kFollowMinVelocity
  // (WorkerPass.h) when it follows the common one.
  virtual int GetStringMinVelocity(int string) = 0;
  virtual void SetStringMinVelocity(int string, int velocity) = 0;
  // What became of the latest note on each string (read-only for the window,
  // but for Rearm and ForgetChannels).
  virtual NoteMonitor& Monitor() = 0;
};
