// Figures for the conversion engine between real MIDI ports on a private
// JACK server: the latency it adds on top of a plain port-to-port
// connection, and the CPU it uses idle and while playing.
//
// The engine runs in a child process (this program started again with
// --engine-child), so that its CPU, JACK client threads included, is counted
// apart from the test guitar and receiver, which live in this process.
// Prints a table, then one line of JSON with every figure. Asserts nothing.

#include <fcntl.h>
#include <jack/jack.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Adapter.h"
#include "Clock.h"
#include "MidiThread.h"
#include "support/Bench.h"
#include "support/Cpu.h"
#include "support/JackPorts.h"
#include "support/JackServer.h"
#include "support/MidiPorts.h"
#include "support/Notes.h"
#include "support/Options.h"
#include "support/Processes.h"
#include "support/Timing.h"

extern char** environ;

namespace {

constexpr int kLatencyPeriod = 64;
constexpr int kDelayMs = 50;  // the engine's default minimum note length
constexpr int kVelocity = 100;
constexpr double kIdleTarget = 0.005;
constexpr double kPlayingTarget = 0.01;
constexpr double kLatencyAllowance = 0.0003;  // on top of one period

const char* const kGuitarClient = "Test Guitar";
const char* const kReceiverClient = "Test Receiver";

// ---------------------------------------------------------------------------
// The engine side: what the child process runs.

class CountingCallback : public IMidiCallback {
 public:
  void OnChordSent(const int[kStringCount]) override { ++chords; }
  std::atomic<long> chords{0};
};

// Starts the engine between the guitar and the receiver of the parent,
// reports "ready <worker thread id>" on stdout and runs until stdin says
// "stop" or closes.
int EngineChild() {
  CountingCallback callback;
  auto* engine = new MidiThread(&callback);
  // The engine picks its MIDI system as the program does: with no
  // sequencer, the bench's JACK server.
  if (!engine->InitMidi()) {
    std::puts("failed InitMidi");
    delete engine;
    return 1;
  }
  const std::string in = std::string(kGuitarClient) + ":guitar";
  const std::string out = std::string(kReceiverClient) + ":receiver";
  // The worker is the one thread that Start() adds: the JACK clients'
  // threads already exist once the ports have been listed.
  const std::set<pid_t> before = ThreadIds(getpid());
  if (!engine->Start()) {
    std::puts("failed Start");
    delete engine;
    return 1;
  }
  std::vector<pid_t> added;
  for (pid_t id : ThreadIds(getpid()))
    if (!before.count(id)) added.push_back(id);
  if (!engine->Ports().Open(Direction::Input, in) ||
      !engine->Ports().Open(Direction::Output, out)) {
    std::puts("failed ports not found");
    return 1;
  }
  std::printf("ready %d\n", added.size() == 1 ? added[0] : 0);
  std::fflush(stdout);

  char line[64];
  while (std::fgets(line, sizeof line, stdin)) {
    if (std::strncmp(line, "stop", 4) == 0) break;
  }
  engine->Stop();
  delete engine;
  std::printf("stopped %ld\n", callback.chords.load());
  std::fflush(stdout);
  return 0;
}

// ---------------------------------------------------------------------------
// The parent's handle on the engine process.

class EngineProcess {
 public:
  ~EngineProcess() { Stop(); }

  bool Start() {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = '\0';
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (pipe2(fromChild, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    char flag[] = "--engine-child";
    char* argv[] = {exe, flag, nullptr};
    const int rc = posix_spawn(&m_pid, exe, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    m_toChild = toChild[1];
    m_fromChild = fromChild[0];
    if (rc != 0) {
      m_pid = -1;
      return false;
    }
    const std::string line = ReadLine(15);
    if (line.rfind("ready ", 0) != 0) {
      Log("engine process did not start: '%s'", line.c_str());
      return false;
    }
    m_worker = static_cast<pid_t>(std::atoi(line.c_str() + 6));
    return true;
  }

  // Asks the engine to stop; returns its last line ("stopped <chords>").
  std::string Stop() {
    if (m_pid <= 0) return "";
    if (write(m_toChild, "stop\n", 5) != 5) Log("could not ask the engine process to stop");
    std::string line = ReadLine(10);
    close(m_toChild);
    close(m_fromChild);
    for (int i = 0; i < 200; ++i) {
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_pid = -1;
        return line;
      }
      SleepFor(0.05);
    }
    Log("engine process %d did not end; killing it", m_pid);
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return line;
  }

  pid_t Pid() const { return m_pid; }
  pid_t Worker() const { return m_worker; }

 private:
  std::string ReadLine(double seconds) {
    std::string line;
    const double end = EngineClock() + seconds;
    for (;;) {
      const double left = end - EngineClock();
      if (left <= 0) return line;
      pollfd p{m_fromChild, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
      char c;
      if (read(m_fromChild, &c, 1) != 1) return line;
      if (c == '\n') return line;
      line += c;
    }
  }

  pid_t m_pid = -1;
  pid_t m_worker = 0;
  int m_toChild = -1;
  int m_fromChild = -1;
};

// ---------------------------------------------------------------------------
// CPU figures.

// CPU seconds per wall second between two snapshots.
struct CpuFigures {
  double process = NAN;
  double worker = NAN;
  double other = NAN;        // process minus worker: the JACK clients' threads
  double workerRuns = NAN;   // worker wake-ups per second
  double otherRuns = NAN;    // wake-ups of all other threads per second
  int cycleThreads = 0;      // threads woken about once a JACK period (or more)
  double restRuns = NAN;     // wake-ups per second of all the others, worker included
  double machineBusy = NAN;  // CPUs busy machine-wide meanwhile, all processes
  long xruns = 0;            // server xruns meanwhile
  int notesSent = 0;         // note-ons played (0 when idle)
  int notesArrived = 0;      // of those, the ones whose fret message arrived
};

// `cycles`: JACK periods per second. A thread woken at least half as often
// counts as woken every cycle; the others' wake-ups are summed.
CpuFigures Rates(const CpuSnapshot& a, const CpuSnapshot& b, double cycles) {
  CpuFigures f;
  const double wall = b.wall - a.wall;
  f.restRuns = 0;
  for (const auto& [tid, runs] : b.runs) {
    const auto before = a.runs.find(tid);
    const double rate = (runs - (before == a.runs.end() ? 0 : before->second)) / wall;
    if (rate >= cycles / 2)
      ++f.cycleThreads;
    else
      f.restRuns += rate;
  }
  f.process = (b.process - a.process) / wall;
  f.worker = (b.worker.seconds - a.worker.seconds) / wall;
  f.other = f.process - f.worker;
  f.workerRuns = (b.worker.runs - a.worker.runs) / wall;
  f.otherRuns = (b.otherRuns - a.otherRuns) / wall;
  f.machineBusy = BusyCpus(a.machine, b.machine);
  return f;
}

// ---------------------------------------------------------------------------
// Playing and matching.

struct Sent {
  int string;
  int note;
  double time;  // engine clock just before the note-on was handed to the port
};

// Plays the notes in real time and returns every note-on as sent.
std::vector<Sent> Play(TestGuitar& guitar, const std::vector<Note>& notes) {
  struct Event {
    double at;
    bool on;
    const Note* note;
  };
  std::vector<Event> events;
  for (const Note& n : notes) {
    events.push_back(Event{n.on, true, &n});
    events.push_back(Event{n.off, false, &n});
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.at < b.at; });
  std::vector<Sent> sent;
  sent.reserve(notes.size());
  const double start = EngineClock() + 0.01;
  for (const Event& e : events) {
    std::this_thread::sleep_until(EngineClockInstant(start + e.at));
    if (e.on) {
      const double now = EngineClock();
      guitar.NoteOn(e.note->string + 1, e.note->note, kVelocity);
      sent.push_back(Sent{e.note->string, e.note->note, now});
    } else {
      guitar.NoteOff(e.note->string + 1, e.note->note);
    }
  }
  return sent;
}

// When each note-on as sent arrived (NaN: never), paired string by string
// in order, and how many arrivals matched no note sent (repeats, mostly).
// `engine` reads the engine's fret messages, skipping the open-string ones
// that releases produce; otherwise the raw note-ons of the direct
// connection are read.
struct Arrivals {
  std::vector<double> at;
  int unexpected = 0;
};

Arrivals Match(const std::vector<Sent>& sent, const std::vector<TestReceiver::Message>& arrived,
               bool engine) {
  std::deque<std::size_t> waiting[kStringCount];
  for (std::size_t i = 0; i < sent.size(); ++i) waiting[sent[i].string].push_back(i);
  Arrivals a;
  a.at.assign(sent.size(), NAN);
  for (const TestReceiver::Message& msg : arrived) {
    const auto& b = msg.bytes;
    int s, note;
    if (engine) {
      if (b.size() != kAdapterMessageSize || b[4] != 0x01) continue;
      s = b[5] - 1;
      note = b[6];
      if (s < 0 || s >= kStringCount || note == kStandardTuning[s]) continue;
    } else {
      if (b.size() != 3 || (b[0] & 0xF0) != 0x90 || b[2] == 0) continue;
      s = b[0] & 0x0F;
      note = b[1];
      if (s >= kStringCount) continue;
    }
    auto& queue = waiting[s];
    // Only a note already sent can arrive: a message repeated by JACK (a
    // client that misses a cycle leaves its last buffer in place) must not
    // pass for a later note of the same pitch.
    auto hit = std::find_if(queue.begin(), queue.end(), [&](std::size_t i) {
      return sent[i].note == note && sent[i].time < msg.time;
    });
    if (hit == queue.end()) {
      ++a.unexpected;
      continue;
    }
    a.at[*hit] = msg.time;
    queue.erase(queue.begin(), hit + 1);
  }
  return a;
}

struct Summary {
  double p50 = NAN, p99 = NAN, max = NAN, min = NAN;  // milliseconds
  int received = 0;
  int missing = 0;
  int unexpected = 0;
};

// Figures over the finite values, in milliseconds; the others count as missing.
Summary Summarise(const std::vector<double>& seconds) {
  Summary s;
  std::vector<double> v;
  for (double x : seconds) {
    if (std::isfinite(x))
      v.push_back(x * 1000);
    else
      ++s.missing;
  }
  std::sort(v.begin(), v.end());
  s.received = static_cast<int>(v.size());
  if (v.empty()) return s;
  s.p50 = Percentile(v, 0.50);
  s.p99 = Percentile(v, 0.99);
  s.max = v.back();
  s.min = v.front();
  return s;
}

// What a thread that does nothing but wait on a condition variable with a
// timeout costs on this machine: CPU per wake-up and how late it wakes.
struct WakeReference {
  double interval = 0;
  double cpuPerSecond = NAN;
  double cpuPerWakeUs = NAN;
  Summary lateness;
};

// Runs such a thread until Stop().
class WakeProbe {
 public:
  explicit WakeProbe(double interval) {
    m_result.interval = interval;
    m_thread = std::thread([this] { Loop(); });
  }
  ~WakeProbe() { Stop(); }

  WakeReference Stop() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_cond.notify_one();
    if (m_thread.joinable()) m_thread.join();
    return m_result;
  }

 private:
  void Loop() {
    std::vector<double> late;
    late.reserve(100000);
    timespec c0{}, c1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
    const double start = EngineClock();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
      const double wake = EngineClock() + m_result.interval;
      if (m_cond.wait_until(lock, EngineClockInstant(wake), [this] { return m_stop; })) break;
      late.push_back(EngineClock() - wake);
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
    const double cpu = (c1.tv_sec - c0.tv_sec) + (c1.tv_nsec - c0.tv_nsec) * 1e-9;
    m_result.cpuPerSecond = cpu / (EngineClock() - start);
    m_result.cpuPerWakeUs = late.empty() ? NAN : cpu / late.size() * 1e6;
    m_result.lateness = Summarise(late);
  }

  std::mutex m_mutex;
  std::condition_variable_any m_cond;
  bool m_stop = false;
  WakeReference m_result;
  std::thread m_thread;
};

// ---------------------------------------------------------------------------
// One private server with the guitar, the receiver and the engine.

struct Rig {
  explicit Rig(int frames) : server(frames), period(frames) {}

  bool Start(int workerFifo) {
    if (!ServerStarted(server)) return false;
    xruns = std::make_unique<XrunCounter>();
    guitar = std::make_unique<TestGuitar>(kGuitarClient);
    receiver = std::make_unique<TestReceiver>(kReceiverClient);
    // The guitar also goes straight to the receiver: the direct connection
    // the engine is compared with. One receiver for both keeps the client
    // count (and JACK's per-period work) down, and both paths end in the
    // same client's cycle.
    if (!ConnectJackPorts(std::string(kGuitarClient) + ":guitar",
                          std::string(kReceiverClient) + ":receiver")) {
      Log("could not connect the guitar straight to the receiver");
      return false;
    }
    if (!engine.Start()) return false;
    if (engine.Worker() <= 0) Log("the engine's worker thread was not identified");
    if (workerFifo > 0 && engine.Worker() > 0) {
      sched_param param{};
      param.sched_priority = workerFifo;
      if (sched_setscheduler(engine.Worker(), SCHED_FIFO, &param) != 0)
        Log("could not make the worker SCHED_FIFO %d: %s", workerFifo, std::strerror(errno));
    }
    SleepFor(1.0);  // let the clients' start-up work settle before measuring
    return true;
  }

  CpuFigures MeasureIdle(double seconds) {
    const long x = xruns->Count();
    const CpuSnapshot a = TakeSnapshot(engine.Pid(), engine.Worker());
    SleepFor(seconds);
    CpuFigures f =
        Rates(a, TakeSnapshot(engine.Pid(), engine.Worker()), 1 / server.PeriodSeconds());
    f.xruns = xruns->Count() - x;
    return f;
  }

  // Plays `notesPerSecond` and measures over `seconds` of steady playing.
  CpuFigures MeasurePlaying(double seconds, double notesPerSecond) {
    const double interval = 1.0 / notesPerSecond;
    const double jitter = std::min(0.001, interval / 4);
    const double lead = 0.5, tail = 0.5;
    const int count = static_cast<int>((lead + seconds + tail) * notesPerSecond);
    // A string comes round every sixth note (60 ms at 100 notes/s); the
    // release goes out as late as that allows. The engine sees both ends of
    // a note at JACK period boundaries, so the held time it measures may be
    // a period shorter; under the delay the note would be taken for a ghost.
    const double hold = std::min(0.085, kStringCount * interval - jitter - 0.0005);
    const double periodSeconds = server.PeriodSeconds();
    if (hold - periodSeconds <= kDelayMs * 0.001 + 0.002)
      Log("notes held %.1f ms with a %.1f ms period: some may be dropped as ghosts", hold * 1000,
          periodSeconds * 1000);
    const auto notes = NotePattern(count, interval, jitter, hold, 7);
    receiver->Clear();
    std::vector<Sent> sent;
    std::thread player([&] { sent = Play(*guitar, notes); });
    SleepFor(lead);
    const CpuSnapshot a = TakeSnapshot(engine.Pid(), engine.Worker());
    const long x = xruns->Count();
    SleepFor(seconds);
    const CpuSnapshot b = TakeSnapshot(engine.Pid(), engine.Worker());
    const long xrunsMeasured = xruns->Count() - x;
    player.join();
    receiver->WaitFor(5 * sent.size(), 2.0);
    CpuFigures f = Rates(a, b, 1 / server.PeriodSeconds());
    f.xruns = xrunsMeasured;
    const Summary arrived = Summarise(Match(sent, receiver->Messages(), true).at);
    f.notesSent = static_cast<int>(sent.size());
    f.notesArrived = arrived.received;
    return f;
  }

  MusiciansServer server;
  int period;
  std::unique_ptr<XrunCounter> xruns;
  std::unique_ptr<TestGuitar> guitar;
  std::unique_ptr<TestReceiver> receiver;
  EngineProcess engine;
};

// Writes every note of the latency run (notes.csv) and every message the
// receiver recorded (received.csv), engine clock seconds, for a closer look.
void Dump(const std::string& dir, const std::vector<Sent>& sent, const Arrivals& direct,
          const Arrivals& engine, TestReceiver& receiver) {
  std::FILE* notes = std::fopen((dir + "/notes.csv").c_str(), "w");
  std::FILE* received = std::fopen((dir + "/received.csv").c_str(), "w");
  if (!notes || !received) {
    Log("cannot write to %s", dir.c_str());
    if (notes) std::fclose(notes);
    if (received) std::fclose(received);
    return;
  }
  std::fprintf(notes, "string,note,sent,direct,engine\n");
  for (std::size_t i = 0; i < sent.size(); ++i)
    std::fprintf(notes, "%d,%d,%.6f,%.6f,%.6f\n", sent[i].string, sent[i].note, sent[i].time,
                 direct.at[i], engine.at[i]);
  std::fprintf(received, "time,bytes\n");
  for (const auto& m : receiver.Messages())
    std::fprintf(received, "%.6f,%s\n", m.time, Hex(m.bytes).c_str());
  std::fclose(notes);
  std::fclose(received);
  Log("wrote %s/notes.csv and %s/received.csv", dir.c_str(), dir.c_str());
}

struct LatencyResult {
  int notes = 0;
  double rate = 0;      // notes per second
  double hold = 0;      // seconds from a note-on to its release
  Summary direct;       // arrival - sent
  Summary engine;       // arrival - sent - delay
  Summary own;          // engine arrival - delay - direct arrival, note by note
  double target = NAN;  // ms
  bool met = false;
  double machineBusy = NAN;
  long xruns = 0;
  WakeReference probe;  // a bare thread's timed waits meanwhile
};

LatencyResult MeasureLatency(Rig& rig, int notes, const std::string& dumpDir) {
  LatencyResult r;
  r.notes = notes;
  const double interval = 0.020, jitter = 0.002;
  r.hold = 0.085;
  r.rate = 1.0 / (interval + jitter / 2);
  // A short warm-up first, not counted: the first sends fault in buffers.
  Play(*rig.guitar, NotePattern(12, interval, jitter, r.hold, 1));
  SleepFor(0.3);
  rig.receiver->Clear();
  const MachineTime before = ReadMachineTime();
  const long x = rig.xruns->Count();
  WakeProbe probe(0.005);
  const auto sent = Play(*rig.guitar, NotePattern(notes, interval, jitter, r.hold, 2));
  r.probe = probe.Stop();
  r.machineBusy = BusyCpus(before, ReadMachineTime());
  // Per note: its note-on and note-off directly, three messages from the engine.
  rig.receiver->WaitFor(5 * sent.size(), 3.0);
  r.xruns = rig.xruns->Count() - x;
  const auto messages = rig.receiver->Messages();
  const Arrivals direct = Match(sent, messages, false);
  const Arrivals engine = Match(sent, messages, true);
  const double delay = kDelayMs * 0.001;
  std::vector<double> d, e, own;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    d.push_back(direct.at[i] - sent[i].time);
    e.push_back(engine.at[i] - sent[i].time - delay);
    own.push_back(engine.at[i] - delay - direct.at[i]);
  }
  if (!dumpDir.empty()) Dump(dumpDir, sent, direct, engine, *rig.receiver);
  r.direct = Summarise(d);
  r.direct.unexpected = direct.unexpected;
  r.engine = Summarise(e);
  r.engine.unexpected = engine.unexpected;
  r.own = Summarise(own);
  // What the engine adds: its p99 over the median of the direct connection.
  r.target = r.direct.p50 + rig.server.PeriodSeconds() * 1000 + kLatencyAllowance * 1000;
  r.met = r.engine.p99 <= r.target;
  return r;
}

struct CpuResult {
  int period = 0;
  CpuFigures idle;
  CpuFigures playing;
};

// ---------------------------------------------------------------------------
// Output.

std::string Num(double v, int decimals) {
  if (!std::isfinite(v)) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

const char* Bool(bool b) { return b ? "true" : "false"; }
const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

void PrintLatencyRow(const char* label, const Summary& s, int notes) {
  std::printf("  %-44s %8.3f %8.3f %8.3f   %d/%d", label, s.p50, s.p99, s.max, s.received, notes);
  if (s.unexpected) std::printf(" (+%d unexpected)", s.unexpected);
  std::printf("\n");
}

std::string SummaryJson(const Summary& s) {
  return "{\"p50_ms\":" + Num(s.p50, 4) + ",\"p99_ms\":" + Num(s.p99, 4) +
         ",\"max_ms\":" + Num(s.max, 4) + ",\"min_ms\":" + Num(s.min, 4) +
         ",\"received\":" + std::to_string(s.received) +
         ",\"missing\":" + std::to_string(s.missing) +
         ",\"unexpected\":" + std::to_string(s.unexpected) + "}";
}

std::string FiguresJson(const CpuFigures& f, double target) {
  std::string json =
      "{\"process\":" + Num(f.process, 6) + ",\"worker\":" + Num(f.worker, 6) +
      ",\"jack_threads\":" + Num(f.other, 6) + ",\"worker_wakeups_per_s\":" + Num(f.workerRuns, 1) +
      ",\"other_wakeups_per_s\":" + Num(f.otherRuns, 1) +
      ",\"threads_woken_per_cycle\":" + std::to_string(f.cycleThreads) +
      ",\"rest_wakeups_per_s\":" + Num(f.restRuns, 2) +
      ",\"machine_busy_cpus\":" + Num(f.machineBusy, 3) + ",\"xruns\":" + std::to_string(f.xruns) +
      ",\"target\":" + Num(target, 3) + ",\"process_met\":" + Bool(f.process <= target) +
      ",\"worker_met\":" + Bool(f.worker <= target);
  if (f.notesSent)
    json += ",\"notes_sent\":" + std::to_string(f.notesSent) +
            ",\"notes_arrived\":" + std::to_string(f.notesArrived);
  return json + "}";
}

void PrintCpuRows(const char* phase, double target, const std::vector<CpuResult>& runs,
                  CpuFigures CpuResult::*which) {
  struct Row {
    const char* label;
    double CpuFigures::*value;
    bool judged;
  };
  const Row rows[] = {{"whole engine process", &CpuFigures::process, true},
                      {"worker thread", &CpuFigures::worker, true},
                      {"JACK client threads (the rest)", &CpuFigures::other, false}};
  bool first = true;
  for (const Row& row : rows) {
    std::printf("  %-8s %-31s", first ? phase : "", row.label);
    for (const CpuResult& r : runs) {
      const double v = (r.*which).*(row.value);
      std::printf("  %8.5f %-7s", v, row.judged ? Verdict(v <= target) : "");
    }
    std::printf("  <= %.3f\n", target);
    first = false;
  }
  std::printf("  %-8s %-31s", "", "wake-ups/s: worker, the rest");
  for (const CpuResult& r : runs) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f, %.0f", (r.*which).workerRuns, (r.*which).otherRuns);
    std::printf("  %-16s", text);
  }
  std::printf("\n  %-8s %-31s", "", "threads woken each cycle; rest/s");
  for (const CpuResult& r : runs) {
    char text[32];
    std::snprintf(text, sizeof text, "%d; %.2f", (r.*which).cycleThreads, (r.*which).restRuns);
    std::printf("  %-16s", text);
  }
  std::printf("\n  %-8s %-31s", "", "machine load (ticks); xruns");
  for (const CpuResult& r : runs) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f CPUs, %ld xr", (r.*which).machineBusy, (r.*which).xruns);
    std::printf("  %-16s", text);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--engine-child") == 0) return EngineChild();
  SetBenchName("engine_bench");

  int notes = 1200;
  double cpuSeconds = 5;
  int cpuPeriod = 256;
  int workerFifo = 0;
  std::string dumpDir;
  BenchOptions options(
      "usage: engine_bench [--notes N] [--cpu-seconds S] [--cpu-period FRAMES]\n"
      "                    [--worker-fifo PRIORITY] [--dump DIR]\n"
      "  --notes        note-ons in the latency run (default 1200)\n"
      "  --cpu-seconds  length of each CPU measurement (default 5)\n"
      "  --cpu-period   second JACK period for the CPU runs (default 256, 0 for none)\n"
      "  --worker-fifo  what-if: the bench moves the engine's worker thread to\n"
      "                 SCHED_FIFO at this priority instead of the engine's own\n"
      "                 choice (SCHED_FIFO 3 where the system grants it)\n"
      "  --dump         write the latency run's notes and messages as CSV to DIR\n");
  options.Add("--notes", &notes);
  options.Add("--cpu-seconds", &cpuSeconds);
  options.Add("--cpu-period", &cpuPeriod);
  options.Add("--worker-fifo", &workerFifo);
  options.Add("--dump", &dumpDir);
  if (!options.Parse(argc, argv)) return 2;
  if (notes < 1 || cpuSeconds <= 0 || cpuPeriod < 0 || workerFifo < 0 || workerFifo > 99)
    return options.Usage();
  if (notes < 1000) Log("only %d notes: the p99 figures rest on few samples", notes);
  signal(SIGPIPE, SIG_IGN);

  Log("reference: a bare thread's timed waits for 2 s");
  WakeReference reference;
  {
    WakeProbe probe(0.005);
    SleepFor(2.0);
    reference = probe.Stop();
  }

  LatencyResult latency;
  std::vector<CpuResult> cpu;
  std::vector<int> periods = {kLatencyPeriod};
  if (cpuPeriod > 0 && cpuPeriod != kLatencyPeriod) periods.push_back(cpuPeriod);
  for (int period : periods) {
    Log("period %d: starting jackd, the ports and the engine process", period);
    Rig rig(period);
    if (!rig.Start(workerFifo)) return 1;
    CpuResult c;
    c.period = period;
    Log("period %d: idle CPU for %g s", period, cpuSeconds);
    c.idle = rig.MeasureIdle(cpuSeconds);
    if (period == kLatencyPeriod) {
      Log("period %d: latency over %d notes", period, notes);
      latency = MeasureLatency(rig, notes, dumpDir);
    }
    Log("period %d: CPU while playing 100 notes/s for %g s", period, cpuSeconds);
    c.playing = rig.MeasurePlaying(cpuSeconds, 100);
    const std::string stopped = rig.engine.Stop();
    if (stopped.rfind("stopped", 0) != 0) Log("engine process did not stop cleanly");
    cpu.push_back(c);
  }

  const double periodMs = 1000.0 * kLatencyPeriod / kBenchSampleRate;
  std::printf("\nFretlane engine bench: JACK dummy driver at %d Hz, %u CPUs\n", kBenchSampleRate,
              std::thread::hardware_concurrency());
  if (workerFifo)
    std::printf("WHAT-IF RUN: the bench moved the engine's worker to SCHED_FIFO %d\n", workerFifo);
  std::printf(
      "\nLatency at a period of %d frames (%.3f ms), delay %d ms: %d notes over 6 strings,\n"
      "~%.0f notes/s, each released %.0f ms after it starts (12 warm-up notes not counted)\n",
      kLatencyPeriod, periodMs, kDelayMs, latency.notes, latency.rate, latency.hold * 1000);
  std::printf("  %-44s %8s %8s %8s   %s\n", "", "p50 ms", "p99 ms", "max ms", "arrived");
  PrintLatencyRow("direct connection: arrival - sent", latency.direct, latency.notes);
  PrintLatencyRow("engine extra: arrival - sent - delay", latency.engine, latency.notes);
  PrintLatencyRow("engine's own share: extra - direct, per note", latency.own, latency.notes);
  std::printf("  target: engine p99 <= direct p50 + %.3f + %.3f = %.3f ms: %s\n", periodMs,
              kLatencyAllowance * 1000, latency.target, Verdict(latency.met));
  std::printf("  engine p99 over the direct median: %.3f ms\n",
              latency.engine.p99 - latency.direct.p50);
  std::printf(
      "  meanwhile: %ld JACK xruns; machine load %.2f CPUs (all processes, sampled at the\n"
      "  timer tick: shows builds and the like running alongside, misses short wake-ups)\n",
      latency.xruns, latency.machineBusy);
  std::printf(
      "  a bare thread in the bench waiting 5 ms at a time woke late by p50 %.3f, p99 %.3f,\n"
      "  max %.3f ms meanwhile (the worker is such a thread too)\n",
      latency.probe.lateness.p50, latency.probe.lateness.p99, latency.probe.lateness.max);
  if (latency.xruns > 0)
    std::printf(
        "  In an xrun a client late for its cycle loses that cycle's MIDI and what follows\n"
        "  waits: lost notes and the far tail come from these as much as from the engine.\n");
  std::printf("\n");

  std::printf(
      "CPU seconds per wall second of the engine process (a child of the bench; the guitar\n"
      "and receiver run in the bench itself), %g s each, playing 100 notes/s:\n",
      cpuSeconds);
  std::printf("  %-8s %-31s", "", "");
  for (const CpuResult& r : cpu) {
    char head[32];
    std::snprintf(head, sizeof head, "period %d", r.period);
    std::printf("  %-16s", head);
  }
  std::printf("  target\n");
  PrintCpuRows("idle", kIdleTarget, cpu, &CpuResult::idle);
  PrintCpuRows("playing", kPlayingTarget, cpu, &CpuResult::playing);
  std::printf("  %-8s %-31s", "", "notes arrived");
  for (const CpuResult& r : cpu) {
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", r.playing.notesArrived, r.playing.notesSent);
    std::printf("  %-16s", text);
  }
  std::printf(
      "\n  The engine is one JACK client, whose process thread wakes once a period whether or\n"
      "  not anything is played: that cost grows with 1/period and is JACK's, not the\n"
      "  engine's, so the CPU runs are repeated at a longer period to show the process with\n"
      "  that share reduced. The worker thread is the engine's own code and does not depend\n"
      "  on the period; it sleeps while nothing is queued. Decoding and queueing run in the\n"
      "  client's process thread. \"threads woken each cycle\" counts the threads woken at\n"
      "  least every other period; \"rest/s\" sums the wake-ups of all the others.\n");
  std::printf(
      "\nReference, this machine: a bare thread waiting on a condition variable with a %.0f ms\n"
      "timeout uses %.5f CPU s/s (%.1f us per wake-up) and wakes late by p50 %.3f, p99 %.3f,\n"
      "max %.3f ms.\n",
      reference.interval * 1000, reference.cpuPerSecond, reference.cpuPerWakeUs,
      reference.lateness.p50, reference.lateness.p99, reference.lateness.max);

  std::string json =
      "{\"sample_rate\":" + std::to_string(kBenchSampleRate) +
      ",\"delay_ms\":" + std::to_string(kDelayMs) +
      ",\"worker_fifo\":" + std::to_string(workerFifo) +
      ",\"latency\":{\"period\":" + std::to_string(kLatencyPeriod) +
      ",\"notes\":" + std::to_string(latency.notes) + ",\"notes_per_s\":" + Num(latency.rate, 1) +
      ",\"direct\":" + SummaryJson(latency.direct) +
      ",\"engine_extra\":" + SummaryJson(latency.engine) +
      ",\"engine_own\":" + SummaryJson(latency.own) +
      ",\"target_p99_ms\":" + Num(latency.target, 4) + ",\"met\":" + Bool(latency.met) +
      ",\"machine_busy_cpus\":" + Num(latency.machineBusy, 3) +
      ",\"xruns\":" + std::to_string(latency.xruns) +
      ",\"bare_thread_lateness\":" + SummaryJson(latency.probe.lateness) + "},\"cpu\":[";
  for (std::size_t i = 0; i < cpu.size(); ++i) {
    if (i) json += ",";
    json += "{\"period\":" + std::to_string(cpu[i].period) + ",\"seconds\":" + Num(cpuSeconds, 1) +
            ",\"idle\":" + FiguresJson(cpu[i].idle, kIdleTarget) +
            ",\"playing\":" + FiguresJson(cpu[i].playing, kPlayingTarget) + "}";
  }
  json += "],\"reference_wait\":{\"interval_ms\":" + Num(reference.interval * 1000, 1) +
          ",\"cpu_per_s\":" + Num(reference.cpuPerSecond, 6) +
          ",\"cpu_per_wake_us\":" + Num(reference.cpuPerWakeUs, 2) +
          ",\"lateness\":" + SummaryJson(reference.lateness) + "}}";
  std::printf("\n%s\n", json.c_str());
  return 0;
}
