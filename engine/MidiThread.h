#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "Decode.h"
#include "EngineSettings.h"
#include "EventRing.h"
#include "IMidiCallback.h"
#include "MidiSystem.h"
#include "NoteEvent.h"
#include "NoteMonitor.h"
#include "SystemBackends.h"
#include "WakeSignal.h"

// The conversion engine: owns the MIDI ports, decodes incoming notes into
// queued events and runs the worker that delays, filters and sends them.
// Its owner starts it, stops it and deletes it, all on one thread (the GUI
// thread in the program).
class MidiThread : public EngineSettings, private IMidiNews {
 public:
  // The ports are the factory's: the machine's MIDI systems by default.
  explicit MidiThread(IMidiCallback* callback, MidiBackendFactory& backends = SystemBackends());
  // Stops the worker if it still runs.
  ~MidiThread() override;
  MidiThread(const MidiThread&) = delete;
  MidiThread& operator=(const MidiThread&) = delete;

  // Opens the engine's MIDI client on the system `wanted`, replacing any
  // earlier one. Returns false when there is no MIDI system at all, not
  // even one to wait for; the caller tells the user. A JACK server that is
  // not running yet is not such a failure: the client then waits for it
  // (MidiSystem).
  bool InitMidi(MidiSystemKind wanted = MidiSystemKind::Auto);

  // Starts the worker; false when the system cannot make a thread
  // (StartFailure then tells why: an errno value, or 0). At most once per
  // engine.
  bool Start();
  int StartFailure() const { return m_startFailure; }
  // Asks the worker to stop, waits until it has returned and closes our
  // client with both its ports. Nothing is sent or reported after it
  // returns. Safe to call when the worker never started, and more than once.
  void Stop();
  // A test's look into the worker: `hook` runs on the worker in each pass
  // right after the pass has emptied the input ring, told whether the input
  // side still takes the worker for idle. Set before Start.
  void SetRingEmptiedHook(std::function<void(bool workerIdle)> hook) {
    m_ringEmptied = std::move(hook);
  }
  // Whether the worker has started and not yet returned.
  bool WorkerRunning() const { return m_workerRunning.load(); }

  // EngineSettings, read by the input callback and the worker at each pass.
  int GetMinLength() override;
  void SetMinLength(int ms) override;
  int GetMinVelocity() override;
  void SetMinVelocity(int velocity) override;
  void SetTuning(int string, int note) override;
  int GetTuning(int string) override;
  // The channel of string 1 (1 to 11; others are taken as the nearer end).
  int GetFirstChannel() override;
  void SetFirstChannel(int channel) override;
  // A string's own minimum velocity (0 to 127), or kFollowMinVelocity to
  // follow the common one.
  int GetStringMinVelocity(int string) override;
  void SetStringMinVelocity(int string, int velocity) override;

  // What became of the latest note on each string, and of notes on other
  // channels. Written without waiting by the input thread and the worker;
  // IMidiCallback::OnMonitorChanged tells of news.
  NoteMonitor& Monitor() override { return m_monitor; }

  // Learning the guitar, GUI thread. While on, every note-on that comes in
  // is kept for TakeHeardNotes (IMidiCallback::OnNotesHeard tells of
  // them), nothing the guitar plays is queued, and nothing at all is sent
  // to the output port: what was queued before is dropped. Turning it on
  // forgets the notes heard before.
  void SetLearning(bool on);
  bool Learning() const { return m_learning.load(); }
  // GUI thread: hands the notes heard since the last call to `take`,
  // oldest first, and has the next one told again.
  template <class F>
  void TakeHeardNotes(F&& take) {
    m_heardAnnounced.store(false);
    m_heard.PopAll(take);
  }
  // Note-ons heard while learning that found the ring full (a flood the
  // window had not taken yet).
  std::uint64_t HeardDropped() const { return m_heardDropped.load(); }

  // Input events dropped because the worker had not yet taken the earlier
  // ones (the input ring was full). Set FRETLANE_REPORT_OVERFLOWS in the
  // environment to have the count written to standard error at the end.
  std::uint64_t RingOverflows() const { return m_ringOverflows.load(); }

  // Messages for the output port that found no room on their way out, or
  // that the MIDI system refused; IMidiCallback::OnSendsDropped tells of
  // news.
  std::uint64_t SendsDropped() const { return m_ports.SendsDropped(); }

  // The ports, by name: listing, opening and closing them, and word of
  // changes. GUI thread only.
  MidiSystem& Ports() { return m_ports; }

  // The input callback of the MIDI client, with the engine as user data:
  // one whole channel message and the engine clock reading of its arrival.
  // It runs on the MIDI system's own thread
  // (under JACK, its realtime process thread): it never blocks and never
  // allocates. It must not be called from two threads at once.
  static void OnMidiInput(const unsigned char* data, std::size_t size, double time, void* userData);

  // Events waiting for the worker: far more than a guitar plays between two
  // of its passes; a quarter full, the ring wakes the worker in any case.
  static constexpr std::size_t kInputRingSize = 2048;
  // Note-ons heard while learning, waiting for the window: far more than a
  // guitar plays between two of its looks.
  static constexpr std::size_t kHeardRingSize = 512;

 private:
  class Output;

  void QueueMessage(const unsigned char* data, std::size_t size, double time);
  void OnMidiNews(const MidiNews& news) override;
  // The worker: delays, filters and sends until asked to stop.
  void Entry();

  // Filled by the input callback only, emptied by the worker only.
  EventRing<NoteEvent, kInputRingSize> m_ring;
  std::atomic<std::uint64_t> m_ringOverflows{0};
  std::uint64_t m_overflowsReported = 0;     // the worker's
  std::uint64_t m_sendsDroppedReported = 0;  // the worker's
  // Whether the worker's queue was empty when it last went to sleep; only
  // then can a new event be due before the worker's next wake-up.
  std::atomic<bool> m_workerIdle{true};
  WakeSignal m_wake;         // posted on new input, a new delay and a stop request
  StringNotes m_inputNotes;  // the input callback's own
  // The realtime priority of the thread that delivers input, -1 until the
  // first message; the worker keeps below it.
  std::atomic<int> m_inputPriority{-1};
  // The thread m_inputPriority was read on; 0 before any input.
  std::atomic<std::uintptr_t> m_inputThread{0};

  std::vector<NoteEvent> m_queue;  // the worker's
  MidiSystem m_ports;
  // Read by the worker at each pass.
  std::atomic<int> m_minLength{50};
  std::atomic<int> m_minVelocity{40};
  std::atomic<int> m_stringMinVelocity[kStringCount];
  // Read without a lock by the input callback.
  std::atomic<int> m_tuning[kStringCount];
  std::atomic<int> m_firstChannel{kDefaultFirstChannel};
  NoteMonitor m_monitor;
  // Set by the input callback when the window must hear of the monitor; the
  // worker tells it.
  std::atomic<bool> m_monitorDue{false};
  // Learning: set by the GUI thread, read by the input callback and the
  // worker. The ring is filled by the input callback only and emptied by
  // the GUI thread only.
  std::atomic<bool> m_learning{false};
  EventRing<HeardNote, kHeardRingSize> m_heard;
  std::atomic<std::uint64_t> m_heardDropped{0};
  std::atomic<bool> m_heardAnnounced{false};  // until the window takes them
  std::atomic<bool> m_heardDue{false};        // for the worker to tell
  IMidiCallback* m_callback;

  std::function<void(bool)> m_ringEmptied;
  std::atomic<bool> m_stopRequested{false};
  std::atomic<bool> m_workerRunning{false};
  int m_startFailure = 0;
  std::thread m_worker;
};
