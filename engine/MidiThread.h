#pragma once

#include <wx/thread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "IMidiCallback.h"
#include "MidiSystem.h"
#include "NoteEvent.h"

// Signalled once the engine has finished: its worker has returned and both
// port objects are closed. Shared so that it outlives the engine.
class EngineDone {
 public:
  void Signal();
  void Wait();
  bool IsDone();

 private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
  bool m_done = false;
};

// The conversion engine: owns the MIDI ports, decodes incoming notes into
// queued events and runs the worker that delays, filters and sends them.
class MidiThread : public wxThread {
 public:
  explicit MidiThread(IMidiCallback* callback);
  ~MidiThread() override;

  // Creates the MIDI port objects, replacing any earlier ones. Shows
  // "Could not initialize RtMidi" and returns false when the library can
  // create them with no backend at all. A JACK server that is not running
  // yet is not such a failure: the ports then wait for it (MidiSystem).
  bool InitMidi();

  int GetMinLength();
  void SetMinLength(int ms);
  int GetMinVelocity();
  void SetMinVelocity(int velocity);
  void SetTuning(int string, int note);
  int GetTuning(int string);

  // The ports, by name: listing, opening and closing them, and word of
  // changes. GUI thread only.
  MidiSystem& Ports() { return m_ports; }

  std::shared_ptr<EngineDone> DoneSignal() const { return m_done; }

  // The input callback installed on the input port object.
  static void OnMidiInput(double timeStamp, std::vector<unsigned char>* message, void* userData);

 protected:
  ExitCode Entry() override;
  // Called by Delete() on the deleting thread: wakes the worker so that it
  // sees the request at once rather than at its next timed wake-up.
  void OnDelete() override;

 private:
  class Output;

  void QueueMessage(const unsigned char* data, std::size_t size);
  void Wake();
  void WaitForWork(double wake, std::uint64_t seen);

  std::vector<NoteEvent> m_queue;
  std::uint64_t m_queueChanges = 0;  // bumped on every append and wake request
  std::atomic<bool> m_stopRequested{false};
  wxMutex m_queueMutex;
  std::condition_variable_any m_queueCond;
  wxMutex m_settingsMutex;
  wxMutex m_tuningMutex;
  MidiSystem m_ports;
  int m_minLength = 50;
  int m_minVelocity = 40;
  int m_tuning[6];
  IMidiCallback* m_callback;
  std::shared_ptr<EngineDone> m_done;
};
