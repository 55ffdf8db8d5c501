#pragma once

#include <wx/thread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Decode.h"
#include "EventRing.h"
#include "IMidiCallback.h"
#include "MidiSystem.h"
#include "NoteEvent.h"
#include "WakeSignal.h"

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

  // Opens the engine's MIDI client, replacing any earlier one. Shows
  // "Could not initialize RtMidi" and returns false when there is no MIDI
  // system at all. A JACK server that is not running yet is not such a
  // failure: the client then waits for it (MidiSystem).
  bool InitMidi();

  int GetMinLength();
  void SetMinLength(int ms);
  int GetMinVelocity();
  void SetMinVelocity(int velocity);
  void SetTuning(int string, int note);
  int GetTuning(int string);

  // Asks the worker to stop sending and wakes it; call it before Delete().
  // Either way the worker returns only after Delete() has called OnDelete(),
  // so the detached thread never deletes the engine while Delete() is still
  // using it.
  void RequestStop();

  // Input events dropped because the worker had not yet taken the earlier
  // ones (the input ring was full). Set FRETLANE_REPORT_OVERFLOWS in the
  // environment to have the count written to standard error at the end.
  std::uint64_t RingOverflows() const { return m_ringOverflows.load(); }

  // The ports, by name: listing, opening and closing them, and word of
  // changes. GUI thread only.
  MidiSystem& Ports() { return m_ports; }

  std::shared_ptr<EngineDone> DoneSignal() const { return m_done; }

  // The input callback of the MIDI client, with the engine as user data:
  // one whole channel message and the engine clock reading of its arrival.
  // It runs on the MIDI system's own thread
  // (under JACK, its realtime process thread): it never blocks and never
  // allocates. It must not be called from two threads at once.
  static void OnMidiInput(const unsigned char* data, std::size_t size, double time,
                          void* userData);

 protected:
  ExitCode Entry() override;
  // Called by Delete() once the toolkit's stop flag is set: wakes the worker
  // and lets it return.
  void OnDelete() override;

 private:
  class Output;

  // Events waiting for the worker: far more than a guitar plays between two
  // of its passes; a quarter full, the ring wakes the worker in any case.
  static constexpr std::size_t kInputRingSize = 2048;

  void QueueMessage(const unsigned char* data, std::size_t size, double time);
  static void OnPortsChanged(void* self);
  void AwaitDelete();

  // Filled by the input callback only, emptied by the worker only.
  EventRing<NoteEvent, kInputRingSize> m_ring;
  std::atomic<std::uint64_t> m_ringOverflows{0};
  std::uint64_t m_overflowsReported = 0;  // the worker's
  // Whether the worker's queue was empty when it last went to sleep; only
  // then can a new event be due before the worker's next wake-up.
  std::atomic<bool> m_workerIdle{true};
  WakeSignal m_wake;         // posted on new input, a new delay and a stop request
  StringNotes m_inputNotes;  // the input callback's own
  // The realtime priority of the thread that delivers input, -1 until the
  // first message; the worker keeps below it.
  std::atomic<int> m_inputPriority{-1};

  std::vector<NoteEvent> m_queue;  // the worker's
  wxMutex m_queueMutex;
  wxMutex m_settingsMutex;
  MidiSystem m_ports;
  int m_minLength = 50;
  int m_minVelocity = 40;
  // Read without a lock by the input callback.
  std::atomic<int> m_tuning[kStringCount];
  IMidiCallback* m_callback;
  std::shared_ptr<EngineDone> m_done;

  std::atomic<bool> m_stopRequested{false};
  std::mutex m_deleteMutex;
  std::condition_variable m_deleteCond;
  bool m_deleteReached = false;  // Delete() has called OnDelete()
};
