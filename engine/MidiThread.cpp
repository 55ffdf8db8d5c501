#include "MidiThread.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Adapter.h"
#include "Clock.h"
#include "Decode.h"
#include "WorkerPass.h"

namespace {

// The longest the worker sleeps with nothing to do. A stop request, a new
// event on an empty queue and a settings change wake it at once, so this is
// only a safety net; a short cap would cost idle wake-ups for nothing.
constexpr double kWaitCap = 0.1;

// Lets the standard condition variable wait on a toolkit mutex.
class Lockable {
 public:
  explicit Lockable(wxMutex& mutex) : m_mutex(mutex) {}
  void lock() { m_mutex.Lock(); }
  void unlock() { m_mutex.Unlock(); }

 private:
  wxMutex& m_mutex;
};

}  // namespace

void EngineDone::Signal() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_done = true;
  m_cond.notify_all();
}

bool EngineDone::IsDone() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_done;
}

void EngineDone::Wait() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_cond.wait(lock, [this] { return m_done; });
}

// Delivers the worker's messages to the output port and its chords to the
// window. A failed send drops that message; the engine carries on. While no
// output port is open nothing is sent: some backends would otherwise keep
// the messages and play them late, once a port opens.
class MidiThread::Output : public IPassOutput {
 public:
  explicit Output(MidiThread& engine) : m_engine(engine) {}

  void Send(const AdapterMessage& message) override {
    m_engine.m_ports.Send(message.data(), message.size());
  }

  void ChordSent(const int frets[6]) override {
    if (m_engine.m_callback) m_engine.m_callback->OnChordSent(frets);
  }

 private:
  MidiThread& m_engine;
};

MidiThread::MidiThread(IMidiCallback* callback)
    : wxThread(wxTHREAD_DETACHED),
      m_ports(&MidiThread::OnMidiInput, this),
      m_callback(callback),
      m_done(std::make_shared<EngineDone>()) {
  // Until the window applies its entries, notes decode against standard tuning.
  std::copy(kStandardTuning, kStandardTuning + 6, m_tuning);
  m_queue.reserve(1024);
}

MidiThread::~MidiThread() {
  m_ports.Close();  // the output port first, then the input port
  m_done->Signal();
}

bool MidiThread::InitMidi() {
  if (!m_ports.Create()) {
    wxMessageBox("Could not initialize RtMidi", "Error", wxOK | wxCENTRE);
    return false;
  }
  return true;
}

int MidiThread::GetMinLength() {
  wxMutexLocker lock(m_settingsMutex);
  return m_minLength;
}

void MidiThread::SetMinLength(int ms) {
  {
    wxMutexLocker lock(m_settingsMutex);
    m_minLength = ms;
  }
  Wake();
}

int MidiThread::GetMinVelocity() {
  wxMutexLocker lock(m_settingsMutex);
  return m_minVelocity;
}

void MidiThread::SetMinVelocity(int velocity) {
  wxMutexLocker lock(m_settingsMutex);
  m_minVelocity = velocity;
}

void MidiThread::SetTuning(int string, int note) {
  wxMutexLocker lock(m_tuningMutex);
  if (string >= 0 && string < kStringCount) m_tuning[string] = note;
}

int MidiThread::GetTuning(int string) {
  wxMutexLocker lock(m_tuningMutex);
  return string >= 0 && string < kStringCount ? m_tuning[string] : 0;
}

void MidiThread::OnMidiInput(double, std::vector<unsigned char>* message, void* userData) {
  if (message == nullptr || userData == nullptr) return;
  static_cast<MidiThread*>(userData)->QueueMessage(message->data(), message->size());
}

void MidiThread::QueueMessage(const unsigned char* data, std::size_t size) {
  bool wasEmpty;
  {
    wxMutexLocker tuningLock(m_tuningMutex);
    NoteEvent event;
    if (!DecodeMessage(data, size, m_tuning, EngineClock(), event)) return;
    wxMutexLocker queueLock(m_queueMutex);
    wasEmpty = m_queue.empty();
    m_queue.push_back(event);
    ++m_queueChanges;
  }
  // Behind an older event the new one cannot be due earlier than the
  // worker's next wake-up, so only the first event of a queue wakes it.
  if (wasEmpty) m_queueCond.notify_one();
}

void MidiThread::Wake() {
  {
    wxMutexLocker lock(m_queueMutex);
    ++m_queueChanges;
  }
  m_queueCond.notify_one();
}

void MidiThread::WaitForWork(double wake, std::uint64_t seen) {
  Lockable lockable(m_queueMutex);
  std::unique_lock<Lockable> lock(lockable);
  m_queueCond.wait_until(lock, EngineClockInstant(wake),
                         [&] { return m_queueChanges != seen || m_stopRequested; });
}

void MidiThread::OnDelete() {
  m_stopRequested = true;
  Wake();
}

wxThread::ExitCode MidiThread::Entry() {
  ChordState state(EngineClock());
  Output output(*this);
  for (;;) {
    if (TestDestroy()) return 0;
    if (m_stopRequested) {
      // Delete() is on its way: the toolkit's own flag follows at once.
      wxMilliSleep(1);
      continue;
    }
    int minLength, minVelocity;
    {
      wxMutexLocker lock(m_settingsMutex);
      minLength = m_minLength;
      minVelocity = m_minVelocity;
    }
    const double delay = minLength * 0.001;
    double now;
    double oldest;
    std::uint64_t seen;
    {
      wxMutexLocker lock(m_queueMutex);
      now = EngineClock();
      HandleQueue(m_queue, now, delay, minVelocity, state, output);
      seen = m_queueChanges;
      oldest = OldestTime(m_queue);
    }
    CloseChordIfDue(now, state, output);
    WaitForWork(NextWake(oldest, state, delay, now, kWaitCap), seen);
  }
}
