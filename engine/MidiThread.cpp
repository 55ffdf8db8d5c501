#include "MidiThread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "Adapter.h"
#include "Clock.h"
#include "Decode.h"
#include "ThreadPriority.h"
#include "WorkerPass.h"

namespace {

// Whether a running total has grown since it was last told; `told` then
// becomes the total.
bool TakeNews(std::uint64_t total, std::uint64_t& told) {
  if (total == told) return false;
  told = total;
  return true;
}

}  // namespace

// Delivers the worker's messages to the output port and its chords to the
// window. A failed send drops that message; the engine carries on. While no
// output port is open nothing is sent: some backends would otherwise keep
// the messages and play them late, once a port opens.
class MidiThread::Output : public IPassOutput {
 public:
  explicit Output(MidiThread& engine) : m_engine(engine) {}

  void Send(const AdapterMessage& message) override {
    if (!m_engine.m_learning.load(std::memory_order_relaxed)) m_engine.m_ports.Send(message);
  }

  void ChordSent(const int frets[kStringCount]) override {
    if (m_engine.m_callback) m_engine.m_callback->OnChordSent(frets);
  }

  void NoteHandled(const NoteEvent& event, NoteFate fate) override {
    m_engine.m_monitor.Handled(event, fate);
    if (m_engine.m_monitor.TakeAnnouncement() && m_engine.m_callback)
      m_engine.m_callback->OnMonitorChanged();
  }

 private:
  MidiThread& m_engine;
};

MidiThread::MidiThread(IMidiCallback* callback, MidiBackendFactory& backends)
    : m_ports(MidiInput{&MidiThread::OnMidiInput, this}, this, backends), m_callback(callback) {
  // Until the window applies its entries, notes decode against standard tuning.
  for (int s = 0; s < kStringCount; ++s) {
    m_tuning[s] = kStandardTuning[s];
    m_stringMinVelocity[s] = kFollowMinVelocity;
  }
  m_queue.reserve(kInputRingSize);
}

MidiThread::~MidiThread() {
  Stop();
  if (std::getenv("FRETLANE_REPORT_OVERFLOWS"))
    std::fprintf(stderr, "fretlane: input ring overflows: %llu\n",
                 static_cast<unsigned long long>(m_ringOverflows.load()));
}

bool MidiThread::InitMidi(MidiSystemKind wanted) { return m_ports.Create(wanted); }

bool MidiThread::Start() {
  if (m_worker.joinable()) return false;
  m_workerRunning = true;
  try {
    m_worker = std::thread(&MidiThread::Entry, this);
  } catch (const std::system_error& error) {
    m_workerRunning = false;
    m_startFailure = error.code().value();
    return false;
  }
  return true;
}

void MidiThread::Stop() {
  m_stopRequested = true;
  m_wake.Post();
  if (m_worker.joinable()) m_worker.join();
  m_ports.Close();
}

int MidiThread::GetMinLength() { return m_minLength.load(); }

void MidiThread::SetMinLength(int ms) {
  m_minLength = ms;
  m_wake.Post();  // a shorter delay may make queued events due now
}

int MidiThread::GetMinVelocity() { return m_minVelocity.load(); }

void MidiThread::SetMinVelocity(int velocity) { m_minVelocity = velocity; }

void MidiThread::SetTuning(int string, int note) {
  if (string >= 0 && string < kStringCount) m_tuning[string] = note;
}

int MidiThread::GetTuning(int string) {
  return string >= 0 && string < kStringCount ? m_tuning[string].load() : 0;
}

int MidiThread::GetFirstChannel() { return m_firstChannel.load(); }

void MidiThread::SetFirstChannel(int channel) { m_firstChannel = ClampFirstChannel(channel); }

int MidiThread::GetStringMinVelocity(int string) {
  return string >= 0 && string < kStringCount ? m_stringMinVelocity[string].load()
                                              : kFollowMinVelocity;
}

void MidiThread::SetStringMinVelocity(int string, int velocity) {
  if (string < 0 || string >= kStringCount) return;
  m_stringMinVelocity[string] = velocity >= 0 && velocity <= 127 ? velocity : kFollowMinVelocity;
}

void MidiThread::SetLearning(bool on) {
  // The ring's one reader forgets what an earlier learning left in it.
  if (on) m_heard.PopAll([](const HeardNote&) {});
  m_heardAnnounced.store(false);
  m_learning.store(on);
  m_wake.Post();  // the worker drops what it holds
}

void MidiThread::OnMidiInput(const unsigned char* data, std::size_t size, double time,
                             void* userData) {
  if (data == nullptr || userData == nullptr) return;
  static_cast<MidiThread*>(userData)->QueueMessage(data, size, time);
}

void MidiThread::OnMidiNews(const MidiNews& news) {
  if (m_callback) m_callback->OnMidiNews(news);
}

void MidiThread::QueueMessage(const unsigned char* data, std::size_t size, double time) {
  // Once per thread that delivers input (a new port object may bring a new
  // one): calls that neither block nor allocate. A thread-local flag
  // would: mingw-w64 makes each thread's copy on the heap at first use.
  const std::uintptr_t self = CallingThread();
  if (self != m_inputThread.load(std::memory_order_relaxed)) {
    m_inputThread.store(self, std::memory_order_relaxed);
    m_inputPriority.store(OwnPriority(), std::memory_order_relaxed);
  }
  int tuning[kStringCount];
  for (int s = 0; s < kStringCount; ++s) tuning[s] = m_tuning[s].load(std::memory_order_relaxed);
  NoteEvent event;
  IncomingNote incoming;
  bool queued = DecodeMessage(data, size, tuning, m_firstChannel.load(std::memory_order_relaxed),
                              time, m_inputNotes, event, &incoming);
  bool announce = false;
  if (m_learning.load()) {
    // Nothing the guitar plays meanwhile reaches the worker; every note-on
    // is kept for the window.
    queued = false;
    if (incoming.fate != NoteFate::None) {
      if (incoming.string >= 0) incoming.fate = NoteFate::Learning;
      const HeardNote heard{static_cast<std::uint8_t>(incoming.channel),
                            static_cast<std::uint8_t>(incoming.note),
                            static_cast<std::uint8_t>(incoming.velocity)};
      if (!m_heard.Push(heard)) {
        m_heardDropped.fetch_add(1, std::memory_order_relaxed);
      } else if (!m_heardAnnounced.exchange(true)) {
        m_heardDue.store(true);
        announce = true;
      }
    }
  }
  if (incoming.fate != NoteFate::None) {
    event.serial = m_monitor.Arrived(incoming);
    // At most once until the window has looked, however many notes come.
    if (m_monitor.TakeAnnouncement()) {
      m_monitorDue.store(true);
      announce = true;
    }
  }
  if (!queued) {
    if (announce) m_wake.Post();
    return;
  }
  if (!m_ring.Push(event)) {
    m_ringOverflows.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // Read after the push: a worker going to sleep sets the flag before it
  // looks at the ring for the last time, so one of the two sees the other.
  // A ring filling up (a flood under a long delay) wakes it in any case.
  if (announce || m_workerIdle.load() || m_ring.Count() > kInputRingSize / 4) m_wake.Post();
}

void MidiThread::Entry() {
  int priorityFor = m_inputPriority.load(std::memory_order_relaxed);
  SetWorkerPriority(priorityFor);
  ChordState state(EngineClock());
  Output output(*this);
  for (;;) {
    // Every post before this point is answered by this pass: whatever it
    // announced (input, a setting, a stop) is visible below.
    m_wake.Clear();
    if (m_stopRequested) break;
    if (m_inputPriority.load(std::memory_order_relaxed) != priorityFor) {
      priorityFor = m_inputPriority.load(std::memory_order_relaxed);
      SetWorkerPriority(priorityFor);
    }
    const int minLength = m_minLength.load();
    int own[kStringCount];
    for (int s = 0; s < kStringCount; ++s) own[s] = m_stringMinVelocity[s].load();
    int minVelocity[kStringCount];
    StringMinVelocities(m_minVelocity.load(), own, minVelocity);
    const double delay = DelaySeconds(minLength);
    m_ring.PopAll([this](const NoteEvent& e) { m_queue.push_back(e); });
    if (m_ringEmptied) m_ringEmptied(m_workerIdle.load());
    // While learning, nothing is sent: what was held back is dropped.
    if (m_learning.load()) m_queue.clear();
    const double now = EngineClock();
    HandleQueue(m_queue, now, delay, minVelocity, state, output);
    const double oldest = OldestTime(m_queue);
    const bool idle = m_queue.empty();
    CloseChordIfDue(now, state, output);
    if (m_monitorDue.exchange(false) && m_callback) m_callback->OnMonitorChanged();
    if (m_heardDue.exchange(false) && m_callback) m_callback->OnNotesHeard();
    // Losses are told once per pass that made them. Sends fail on this
    // thread only, so the pass's own are all counted by now.
    if (TakeNews(m_ringOverflows.load(std::memory_order_relaxed), m_overflowsReported) &&
        m_callback)
      m_callback->OnNotesDropped(m_overflowsReported);
    if (TakeNews(m_ports.SendsDropped(), m_sendsDroppedReported) && m_callback)
      m_callback->OnSendsDropped(m_sendsDroppedReported);
    // Behind a queued event a new one cannot be due before the next wake-up
    // computed here, so the input side wakes the worker only when its queue
    // is empty; an event that came since the ring was emptied is taken now.
    m_workerIdle.store(idle);
    if (idle && !m_ring.Empty()) continue;
    m_wake.WaitUntil(NextWake(oldest, state, delay));
  }
  m_workerRunning = false;
}
