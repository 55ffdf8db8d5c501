// Load run: the real program, window and all, under a sustained stream of
// MIDI on all sixteen channels, with what its receiver gets counted against
// what the rules require for what was actually sent.
//
// The program runs as it does for a musician: the `fretlane` binary, started
// as a child on a private X display (Xvfb) with a private JACK server (dummy
// driver) and HOME in a temporary folder whose settings name this bench's
// ports. A child rather than the window in this process, so that the memory
// figure (VmHWM) is the program's alone, and so that the window is driven by
// the program's own event loop, not by a loop the bench pumps.
//
// The guitar and the receiver are one raw JACK client of the bench with two
// MIDI ports. Each cycle its process callback writes the messages due in that
// cycle at their own frames, and records every message the receiver port
// gets. JACK MIDI buffers hold about 4 bytes per frame of the period, and a
// message that does not fit is dropped by JACK itself; the bench checks both
// ends: a write that fails on the guitar port, and JACK's count of events the
// program could not write to its output port (visible on the receiver port,
// which shares the program's output buffer).
//
// Expected output. Channels 1 to 6 are strings; the tuning is standard (no
// tuning in the settings), the minimum length 50 ms and the minimum velocity
// 40 (the defaults). On each string the stream comes in bursts: up to 24
// messages within 24 ms, then at least 150 ms of silence on that string. In a
// burst every event but the last is followed by a later event on its string
// well within the delay, and the last is not followed by one until long
// after it has been handled, so the rules give one outcome per event whatever
// the scheduling jitter: a release (note-off) or a soft note (velocity 40 or
// less, 0 included) sends the open string; the last event of a burst, when
// played, sends its fret then its strike; an earlier played note is cancelled.
// A note-on whose fret against standard tuning is not 0..24 is not an event
// at all, nor is a note-off (or a note-on of velocity 0) for a note other
// than the string's most recent note-on. Channels 7 to 16 carry random note-ons and note-offs that
// the program must ignore.
//
// Whether the window answered: every 100 ms the bench sends the window a
// _NET_WM_PING client message, as a window manager does to tell whether a
// program hangs; GTK answers it from the program's main loop, so an answer
// means the GUI thread dispatched its X events. Every ping must be answered;
// the round trips are reported.
//
// Prints what went in and out, lost and extra messages (both must be 0),
// JACK-level drops, xruns, the program's input ring overflows (which it
// writes to its standard error at the end when FRETLANE_REPORT_OVERFLOWS is
// set), the program's peak memory and the ping figures.
//
// Then the busy-machine run, on a server of its own at a 64-frame period:
// 250 notes/s of 20 ms, six strings in turn, with the program's minimum
// length at 5 ms, so that every note must come out (fret, strike, and the
// open string at its release). Two busy processes (shell loops) keep the
// processors busy, as a game does. The same stream goes through a plain
// connection between two clients, with the program not running, and through
// the program, in turns, on the busy machine; and once each on the idle one.
// Meanwhile the program's CPU time and the machine's load are sampled, with
// the X display saying that a window manager runs, as a desktop does. On the
// idle machine the program plays the stream once more with its window taken
// off the screen (unmapped, as minimising does): that figure is the engine's
// share, and the difference the window's.
// Lateness is the arrival frame of a note's fret message past the frame the
// note was played at, minus the delay. The server's own log tells, for each
// xrun, which client was the first not to finish its cycle and whether it
// was running or still waiting to be scheduled: that is how an xrun caused
// by the program (its input callback stalling JACK's thread) would show.
//
// Then the periods run: the busy run's notes (20 ms, a 5 ms minimum length)
// and notes of 60 ms under the default 50 ms, through the program on the
// idle machine at 64, 256, 1,024 and 4,096 frames, a server of its own for
// each: every note must come out, though at the longer periods a note-on
// and its note-off often reach the program in one cycle.
//
// Exit status 0 when the runs are clean: nothing lost or extra, no ring
// overflow, the window answered throughout and closed normally, and on the
// busy machine no more xruns with the program than with the plain
// connection plus 10%. See scripts/load.sh.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Adapter.h"
#include "Clock.h"
#include "ReferenceRules.h"
#include "support/Bench.h"
#include "support/Cpu.h"
#include "support/JackPorts.h"
#include "support/Notes.h"
#include "support/Options.h"
#include "support/Processes.h"
#include "support/ShownWindow.h"
#include "support/Spawn.h"
#include "support/TempHome.h"
#include "support/Timing.h"
#include "support/XvfbDisplay.h"

#ifndef FRETLANE_PROGRAM
#define FRETLANE_PROGRAM "fretlane"
#endif

namespace {

constexpr int kMinVelocity = 40;  // the program's defaults
constexpr double kMinLength = 0.050;
constexpr double kBurstSpan = 0.024;
constexpr double kMinSilence = 0.150;
constexpr double kMaxSilence = 0.250;
constexpr int kMaxBurst = 24;

// ---------------------------------------------------------------------------
// The stream.

struct Message {
  double time;  // seconds from the start of the stream
  std::array<unsigned char, 3> bytes;
};

std::vector<Message> MakeStream(double seconds, double rate, unsigned seed) {
  std::mt19937 random(seed);
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<>(a, b)(random); };
  auto pick = [&](int a, int b) { return std::uniform_int_distribution<>(a, b)(random); };
  std::vector<Message> stream;

  // Strings: bursts, then silence.
  for (int s = 0; s < kStringCount; ++s) {
    double t = uniform(0, kMaxSilence);
    while (t < seconds - kBurstSpan) {
      const int count = pick(1, kMaxBurst);
      std::vector<double> times;
      for (int i = 0; i < count; ++i) times.push_back(t + uniform(0, kBurstSpan));
      std::sort(times.begin(), times.end());
      for (double time : times) {
        const int kind = pick(0, 99);
        unsigned char status, note, velocity;
        if (kind < 65) {  // note-on, mostly within the string's 25 frets
          status = static_cast<unsigned char>(0x90 | s);
          note = static_cast<unsigned char>(kind < 60 ? kStandardTuning[s] + pick(0, kMaxFret)
                                                      : pick(0, 127));
          velocity = static_cast<unsigned char>(pick(0, 127));
        } else {
          status = static_cast<unsigned char>(0x80 | s);
          note = static_cast<unsigned char>(pick(0, 127));
          velocity = static_cast<unsigned char>(pick(0, 127));
        }
        stream.push_back(Message{time, {status, note, velocity}});
      }
      t = times.back() + uniform(kMinSilence, kMaxSilence);
    }
  }
  // Channels 7 to 16: the rest of the rate, at random times.
  const long others = std::lround(rate * seconds) - static_cast<long>(stream.size());
  for (long i = 0; i < others; ++i) {
    const int channel = pick(6, 15);
    const bool on = pick(0, 1) == 1;
    stream.push_back(Message{
        uniform(0, seconds),
        {static_cast<unsigned char>((on ? 0x90 : 0x80) | channel),
         static_cast<unsigned char>(pick(0, 127)), static_cast<unsigned char>(pick(0, 127))}});
  }
  std::stable_sort(stream.begin(), stream.end(),
                   [](const Message& a, const Message& b) { return a.time < b.time; });
  return stream;
}

using Output = std::array<unsigned char, kAdapterMessageSize>;

// What the rules give for the messages sent, string by string, in order.
// The stream puts every event within kBurstSpan of the next one on its
// string or at least kMinSilence before it, so the outcome of each is the
// same whatever the scheduling jitter.
std::vector<std::vector<Output>> Expected(const std::vector<Message>& sent) {
  rules::Input input;
  std::vector<std::vector<rules::Event>> events(kStringCount);
  for (const Message& m : sent) {
    const int s = m.bytes[0] & 0x0F;
    const int status = m.bytes[0] & 0xF0;
    if (s >= kStringCount || (status != 0x80 && status != 0x90)) continue;
    rules::Event event;
    if (input.Arrive(s, status == 0x80, m.bytes[1], m.bytes[2], m.time, kStandardTuning, &event))
      events[s].push_back(event);
  }
  std::vector<std::vector<Output>> expected(kStringCount);
  for (int s = 0; s < kStringCount; ++s) {
    for (std::size_t i = 0; i < events[s].size(); ++i) {
      for (const Output& m : rules::Output(events[s], i, kMinLength, kMinVelocity))
        expected[s].push_back(m);
    }
  }
  return expected;
}

// ---------------------------------------------------------------------------
// The bench's JACK client: the guitar and the receiver.

struct Received {
  jack_nframes_t frame;
  unsigned char size;
  unsigned char bytes[16];
};

class Rig {
 public:
  bool Open(const char* name = "Load Rig") {
    m_client = jack_client_open(name, JackNoStartServer, nullptr);
    if (!m_client) return false;
    m_guitar = jack_port_register(m_client, "guitar", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    m_receiver =
        jack_port_register(m_client, "receiver", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!m_guitar || !m_receiver) return false;
    m_received.resize(400000);
    m_xrunFrames.resize(100000);
    jack_set_process_callback(m_client, &Rig::Process, this);
    jack_set_xrun_callback(m_client, &Rig::XRun, this);
    return jack_activate(m_client) == 0;
  }
  ~Rig() {
    if (m_client) jack_client_close(m_client);
  }

  // Starts sending `stream` at the next cycle; the stream's time 0 is that
  // cycle's first frame.
  void Play(const std::vector<Message>* stream) {
    m_late.assign(stream->size(), false);
    m_finished = false;
    m_pending = stream;
  }
  bool Finished() const { return m_finished.load(); }
  // The frame at which the last stream started; valid once it has finished.
  jack_nframes_t StartFrame() const { return m_startFrame.load(); }
  // The frame at which a message of the last stream was written.
  // Whether message `i` of the last stream went out more than a period
  // after its frame: JACK had not run the rig's cycle in time.
  bool SentLate(std::size_t i) const { return m_late[i]; }
  jack_nframes_t FrameOf(const Message& m) const {
    return m_startFrame + static_cast<jack_nframes_t>(m.time * kBenchSampleRate);
  }

  // The full names of the ports connected to the rig's port `name`.
  std::vector<std::string> Connections(const char* name) {
    std::vector<std::string> names;
    jack_port_t* port = std::strcmp(name, "guitar") == 0 ? m_guitar : m_receiver;
    if (const char** c = jack_port_get_all_connections(m_client, port)) {
      for (int i = 0; c[i]; ++i) names.push_back(c[i]);
      jack_free(c);
    }
    return names;
  }

  // Every message received so far, or those from the `from`th on.
  std::vector<Received> Messages(std::size_t from = 0) const {
    const std::size_t count = m_count.load();
    return {m_received.begin() + std::min(from, count), m_received.begin() + count};
  }
  std::size_t ReceivedCount() const { return m_count.load(); }
  // Whether JACK reported an xrun between two frames (roughly: the frame is
  // read when the report reaches the rig).
  bool XrunBetween(jack_nframes_t from, jack_nframes_t to) const {
    const std::size_t n = std::min<std::size_t>(xruns.load(), m_xrunFrames.size());
    for (std::size_t i = 0; i < n; ++i)
      if (m_xrunFrames[i] - from <= to - from) return true;
    return false;
  }
  jack_client_t* Client() const { return m_client; }

  std::atomic<long> writeFailures{0};  // guitar messages JACK had no room for
  std::atomic<long> lostOutput{0};     // the program's output events JACK had no room for
  std::atomic<long> overflow{0};       // received beyond the bench's record
  std::atomic<long> xruns{0};
  std::atomic<int> maxInPerCycle{0};   // messages written to the guitar port in one cycle
  std::atomic<int> maxOutPerCycle{0};  // messages the receiver got in one cycle
  std::atomic<int> maxOutBytesPerCycle{0};

 private:
  static int XRun(void* self) {
    Rig& rig = *static_cast<Rig*>(self);
    const long n = rig.xruns.load();
    if (static_cast<std::size_t>(n) < rig.m_xrunFrames.size())
      rig.m_xrunFrames[n] = jack_frame_time(rig.m_client);
    rig.xruns = n + 1;
    return 0;
  }

  static int Process(jack_nframes_t frames, void* self) {
    static_cast<Rig*>(self)->Cycle(frames);
    return 0;
  }

  void Cycle(jack_nframes_t frames) {
    const jack_nframes_t first = jack_last_frame_time(m_client);
    void* out = jack_port_get_buffer(m_guitar, frames);
    jack_midi_clear_buffer(out);
    if (const std::vector<Message>* stream = m_pending.exchange(nullptr)) {
      m_stream = stream;
      m_next = 0;
      m_startFrame = first;
    }
    if (m_stream) {
      int written = 0;
      std::size_t next = m_next;
      while (next < m_stream->size()) {
        const Message& m = (*m_stream)[next];
        const jack_nframes_t at = FrameOf(m);
        if (at >= first + frames) break;
        const jack_nframes_t offset = at > first ? at - first : 0;
        if (first > at && first - at > frames) m_late[next] = true;
        if (jack_midi_event_write(out, offset, m.bytes.data(), m.bytes.size()) != 0)
          ++writeFailures;
        ++written;
        ++next;
      }
      m_next = next;
      if (written > maxInPerCycle) maxInPerCycle = written;
      if (next >= m_stream->size()) {
        m_stream = nullptr;
        m_finished = true;
      }
    }

    void* in = jack_port_get_buffer(m_receiver, frames);
    lostOutput += jack_midi_get_lost_event_count(in);
    const jack_nframes_t count = jack_midi_get_event_count(in);
    int bytes = 0;
    for (jack_nframes_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, in, i) != 0) continue;
      bytes += static_cast<int>(event.size);
      const std::size_t slot = m_count.load();
      if (slot >= m_received.size() || event.size > sizeof(Received::bytes)) {
        ++overflow;
        continue;
      }
      Received& r = m_received[slot];
      r.frame = first + event.time;
      r.size = static_cast<unsigned char>(event.size);
      std::memcpy(r.bytes, event.buffer, event.size);
      m_count = slot + 1;
    }
    if (static_cast<int>(count) > maxOutPerCycle) maxOutPerCycle = static_cast<int>(count);
    if (bytes > maxOutBytesPerCycle) maxOutBytesPerCycle = bytes;
  }

  jack_client_t* m_client = nullptr;
  jack_port_t* m_guitar = nullptr;
  jack_port_t* m_receiver = nullptr;
  std::atomic<const std::vector<Message>*> m_pending{nullptr};
  std::atomic<bool> m_finished{true};
  // The process thread's own while it plays:
  const std::vector<Message>* m_stream = nullptr;
  std::size_t m_next = 0;
  std::atomic<jack_nframes_t> m_startFrame{0};
  std::vector<Received> m_received;
  std::vector<bool> m_late;                  // per message of the stream being played
  std::vector<jack_nframes_t> m_xrunFrames;  // one per xrun, in order
  std::atomic<std::size_t> m_count{0};
};

// ---------------------------------------------------------------------------
// The program's window, seen from X.

class WindowProbe {
 public:
  ~WindowProbe() {
    if (m_display) XCloseDisplay(m_display);
  }

  // Finds the program's top-level window by its process id.
  bool Find(pid_t pid, double seconds) {
    m_display = XOpenDisplay(nullptr);
    if (!m_display) return false;
    m_root = DefaultRootWindow(m_display);
    m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    m_ping = XInternAtom(m_display, "_NET_WM_PING", False);
    m_delete = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    XSelectInput(m_display, m_root, SubstructureNotifyMask);
    const double end = EngineClock() + seconds;
    while (EngineClock() < end) {
      m_window = ShownWindowOf(m_display, pid);
      if (m_window) break;
      SleepFor(0.1);
    }
    if (!m_window) return false;
    char* name = nullptr;
    if (XFetchName(m_display, m_window, &name) && name) {
      m_title = name;
      XFree(name);
    }
    Atom* protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols(m_display, m_window, &protocols, &count)) {
      for (int i = 0; i < count; ++i) m_answersPings = m_answersPings || protocols[i] == m_ping;
      XFree(protocols);
    }
    return true;
  }

  const std::string& Title() const { return m_title; }
  bool AnswersPings() const { return m_answersPings; }

  // Sends ping number `serial` (not 0).
  void Ping(long serial) {
    Send(m_ping, serial);
    m_sent[serial] = EngineClock();
  }

  // Collects the answers that have arrived.
  void Collect() {
    while (XPending(m_display)) {
      XEvent event;
      XNextEvent(m_display, &event);
      if (event.type != ClientMessage || event.xclient.message_type != m_protocols ||
          static_cast<Atom>(event.xclient.data.l[0]) != m_ping)
        continue;
      const auto sent = m_sent.find(event.xclient.data.l[1]);
      if (sent == m_sent.end()) continue;
      m_roundTrips.push_back(EngineClock() - sent->second);
      m_sent.erase(sent);
    }
  }

  // Asks the window to close, as a window manager's close button does.
  void Close() { Send(m_delete, CurrentTime); }

  // Takes the window off the screen and puts it back, as minimising it
  // does: while it is off, the program draws nothing.
  void Unmap() {
    XUnmapWindow(m_display, m_window);
    XFlush(m_display);
  }
  void Map() {
    XMapWindow(m_display, m_window);
    XFlush(m_display);
  }

  std::size_t Unanswered() const { return m_sent.size(); }
  std::vector<double> RoundTrips() const { return m_roundTrips; }

 private:
  void Send(Atom protocol, long time) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_window;
    event.xclient.message_type = m_protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(protocol);
    event.xclient.data.l[1] = time;
    event.xclient.data.l[2] = static_cast<long>(m_window);
    XSendEvent(m_display, m_window, False, NoEventMask, &event);
    XFlush(m_display);
  }

  Display* m_display = nullptr;
  Window m_root = 0;
  Window m_window = 0;
  Atom m_protocols = 0, m_ping = 0, m_delete = 0;
  std::string m_title;
  bool m_answersPings = false;
  std::map<long, double> m_sent;
  std::vector<double> m_roundTrips;
};

// Says on the X display that a window manager runs, as on every desktop a
// player uses: a window of its own named by _NET_SUPPORTING_WM_CHECK on the
// root and on itself, and a _NET_SUPPORTED list with nothing that changes
// how a program draws. Without a window manager GDK asks the X server for it
// again at every frame it draws, which no player's desktop costs. While it
// lives.
class WindowManagerWord {
 public:
  WindowManagerWord() {
    m_display = XOpenDisplay(nullptr);
    if (!m_display) return;
    const Window root = DefaultRootWindow(m_display);
    m_window = XCreateSimpleWindow(m_display, root, -10, -10, 1, 1, 0, 0, 0);
    const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom supported = XInternAtom(m_display, "_NET_SUPPORTED", False);
    Atom list[] = {check, XInternAtom(m_display, "_NET_WM_PING", False)};
    for (Window w : {root, m_window})
      XChangeProperty(m_display, w, check, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&m_window), 1);
    XChangeProperty(m_display, root, supported, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(list), 2);
    const char name[] = "load bench";
    XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_NAME", False),
                    XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name), sizeof name - 1);
    XFlush(m_display);
  }
  ~WindowManagerWord() {
    if (!m_display) return;
    const Window root = DefaultRootWindow(m_display);
    XDeleteProperty(m_display, root, XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False));
    XDeleteProperty(m_display, root, XInternAtom(m_display, "_NET_SUPPORTED", False));
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
  }
  WindowManagerWord(const WindowManagerWord&) = delete;
  WindowManagerWord& operator=(const WindowManagerWord&) = delete;

 private:
  Display* m_display = nullptr;
  Window m_window = 0;
};

struct Options {
  std::string program = FRETLANE_PROGRAM;
  bool flood = true;
  bool busy = true;
  bool churn = true;
  bool periods = true;
  // The periods run.
  std::vector<int> periodFrames{64, 256, 1024, 4096};
  double periodSeconds = 10;
  // The churn run.
  double churnSeconds = 5;
  int churnPorts = 50, manyPorts = 2000, startPorts = 1500, starts = 3;
  // The flood run.
  double seconds = 10, rate = 3200;
  int period = 256;
  unsigned seed = 1;
  // The busy-machine run.
  double busySeconds = 10, notesPerSecond = 250;
  int busyProcesses = 2;
  int rounds = 3;
};

bool StartJack(const MusiciansServer& jack, Rig& rig) {
  if (!ServerStarted(jack)) return false;
  if (!rig.Open()) {
    Log("cannot open the bench's JACK client");
    return false;
  }
  return true;
}

// The program as a child process with its window on the private display,
// settings naming the rig's ports (plus `settings`), and its standard error
// in a file, where it writes its input ring overflow count at the end.
class Program {
 public:
  Program(const std::string& path, const TempHome& home, const std::string& settings)
      : m_path(path), m_log(home.Path() + "/fretlane.stderr") {
    const std::filesystem::path config = home.Path() + "/.config";
    std::filesystem::create_directories(config);
    std::ofstream(config / "Fretlane.conf") << "InputPort=Load Rig:guitar\n"
                                            << "OutputPort=Load Rig:receiver\n"
                                            << settings;
  }
  ~Program() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // Starts it and waits until its window is up and its ports are connected.
  bool Start(Rig& rig) {
    Log("starting %s", m_path.c_str());
    setenv("FRETLANE_REPORT_OVERFLOWS", "1", 1);
    const char* argv[] = {m_path.c_str(), nullptr};
    pid = SpawnChild(argv, true, -1, m_log.c_str());
    if (pid < 0) return false;
    bool ready = window.Find(pid, 30);
    const double connectBy = EngineClock() + 30;
    while (ready && EngineClock() < connectBy &&
           (rig.Connections("guitar").empty() || rig.Connections("receiver").empty()))
      SleepFor(0.05);
    ready = ready && !rig.Connections("guitar").empty() && !rig.Connections("receiver").empty();
    if (!ready) Log("the program's window or ports did not come up");
    return ready;
  }

  // Closes the window as its close button does; whether the program then
  // exited with status 0.
  bool Close() {
    window.Close();
    int status = 0;
    const double exitBy = EngineClock() + 20;
    while (EngineClock() < exitBy) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      SleepFor(0.05);
    }
    return false;
  }

  // The count the program wrote at its end, or -1.
  long RingOverflows() const {
    std::ifstream log(m_log);
    const std::string prefix = "fretlane: input ring overflows: ";
    std::string line;
    while (std::getline(log, line))
      if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    return -1;
  }

  pid_t pid = -1;
  WindowProbe window;

 private:
  std::string m_path;
  std::string m_log;
};

bool RunFlood(const Options& o, const TempHome& home) {
  MusiciansServer jack(o.period);
  Rig rig;
  if (!StartJack(jack, rig)) return false;
  // The program's settings: this bench's ports, everything else default.
  Program child(o.program, home, "");
  if (!child.Start(rig)) return false;
  WindowProbe& window = child.window;
  const long rssAtStart = StatusKb(child.pid, "VmRSS");

  const std::vector<Message> stream = MakeStream(o.seconds, o.rate, o.seed);
  Log("playing %zu messages over %g s", stream.size(), o.seconds);
  rig.Play(&stream);
  long serial = 0;
  const double drainUntil = EngineClock() + o.seconds + 1.5;
  while (!rig.Finished() || EngineClock() < drainUntil) {
    window.Ping(++serial);
    const double next = EngineClock() + 0.1;
    while (EngineClock() < next) {
      window.Collect();
      SleepFor(0.005);
    }
  }
  const double answerBy = EngineClock() + 5;
  while (window.Unanswered() > 0 && EngineClock() < answerBy) {
    window.Collect();
    SleepFor(0.01);
  }
  const long hwm = StatusKb(child.pid, "VmHWM");
  const long rssAtEnd = StatusKb(child.pid, "VmRSS");

  const bool closedNormally = child.Close();
  const long overflows = child.RingOverflows();

  // Compare, string by string.
  const auto expected = Expected(stream);
  std::vector<std::vector<Output>> received(kStringCount);
  long malformed = 0;
  const auto messages = rig.Messages();
  for (const Received& r : messages) {
    Output m{};
    const bool framed = r.size == kAdapterMessageSize && r.bytes[0] == 0xF0 && r.bytes[1] == 0x08 &&
                        r.bytes[2] == 0x40 && r.bytes[3] == 0x0A && r.bytes[7] == 0xF7 &&
                        r.bytes[5] >= 1 && r.bytes[5] <= kStringCount;
    bool data = framed;
    for (int i = 1; framed && i < 7; ++i) data = data && r.bytes[i] < 0x80;
    if (!data) {
      ++malformed;
      continue;
    }
    std::memcpy(m.data(), r.bytes, kAdapterMessageSize);
    received[r.bytes[5] - 1].push_back(m);
  }
  long expectedCount = 0, lost = 0, extra = malformed, misordered = 0;
  long strikes = 0, frets = 0;
  for (int s = 0; s < kStringCount; ++s) {
    expectedCount += static_cast<long>(expected[s].size());
    for (const Output& m : expected[s]) ++(m[4] == 0x05 ? strikes : frets);
    std::map<Output, long> balance;
    for (const Output& m : expected[s]) ++balance[m];
    for (const Output& m : received[s]) --balance[m];
    long stringLost = 0, stringExtra = 0;
    for (const auto& b : balance) (b.second > 0 ? stringLost : stringExtra) += std::labs(b.second);
    lost += stringLost;
    extra += stringExtra;
    if (stringLost == 0 && stringExtra == 0 && expected[s] != received[s]) ++misordered;
  }
  const auto trips = window.RoundTrips();
  const bool answered = window.Unanswered() == 0 && static_cast<long>(trips.size()) == serial;
  long stringMessages = 0;
  for (const Message& m : stream) stringMessages += (m.bytes[0] & 0x0F) < kStringCount;

  std::printf("\nFretlane load run: the %s binary with its window, %g s at %.0f messages/s\n",
              o.program.c_str(), o.seconds, stream.size() / o.seconds);
  std::printf("JACK dummy driver, %d Hz, period %d frames (%.2f ms); seed %u\n", kBenchSampleRate,
              o.period, 1000.0 * o.period / kBenchSampleRate, o.seed);
  std::printf("  messages in                 %8zu  (%ld on channels 1-6, the rest on 7-16)\n",
              stream.size(), stringMessages);
  std::printf("  messages out, expected      %8ld  (%ld fret+strike pairs, %ld open-string)\n",
              expectedCount, strikes, frets - strikes);
  std::printf("  messages out, received      %8zu\n", messages.size());
  std::printf("  lost                        %8ld\n", lost);
  std::printf("  extra                       %8ld  (%ld malformed)\n", extra, malformed);
  std::printf("  strings out of order        %8ld\n", misordered);
  std::printf("  JACK: input writes dropped  %8ld  (most in one cycle: %d messages)\n",
              rig.writeFailures.load(), rig.maxInPerCycle.load());
  std::printf("  JACK: output events lost    %8ld  (most in one cycle: %d messages, %d bytes)\n",
              rig.lostOutput.load(), rig.maxOutPerCycle.load(), rig.maxOutBytesPerCycle.load());
  std::printf("  JACK: xruns seen            %8ld\n", rig.xruns.load());
  std::printf("  input ring overflows        %8ld  (the program's own count)\n", overflows);
  std::printf("  program memory: VmHWM %ld kB (VmRSS %ld kB before, %ld kB after)\n", hwm,
              rssAtStart, rssAtEnd);
  std::printf(
      "  window \"%s\": %ld pings (one per 100 ms), %zu answered, round trip\n"
      "    p50 %.1f ms, p99 %.1f ms, max %.1f ms; answered throughout: %s\n",
      window.Title().c_str(), serial, trips.size(), 1000 * Percentile(trips, 0.5),
      1000 * Percentile(trips, 0.99), 1000 * Percentile(trips, 1.0), answered ? "yes" : "NO");
  std::printf("  closed by its close button: %s\n", closedNormally ? "yes, exit status 0" : "NO");
  if (!window.AnswersPings()) std::printf("  (the window does not list _NET_WM_PING)\n");
  const bool ok = lost == 0 && extra == 0 && misordered == 0 && answered && closedNormally &&
                  rig.writeFailures == 0 && rig.lostOutput == 0 && rig.overflow == 0 &&
                  overflows == 0;
  std::printf("  result: %s\n", ok ? "ok" : "FAILED");
  return ok;
}

// ---------------------------------------------------------------------------
// The busy-machine run.

constexpr int kBusyPeriod = 64;
constexpr int kBusyMinLength = 5;  // ms, the program's minimum note length
constexpr double kNoteLength = 0.020;

// The benches' note pattern at `notesPerSecond`, each note up to a quarter
// of the interval late at random so that notes land anywhere in a period,
// released `hold` seconds later, as note messages.
std::vector<Message> NoteStream(double seconds, double notesPerSecond, unsigned seed,
                                double hold = kNoteLength) {
  const double interval = 1.0 / notesPerSecond;
  const int count = static_cast<int>(seconds * notesPerSecond);
  std::vector<Message> stream;
  for (const Note& n : NotePattern(count, interval, interval / 4, hold, seed)) {
    const auto note = static_cast<unsigned char>(n.note);
    stream.push_back(Message{n.on, {static_cast<unsigned char>(0x90 | n.string), note, 100}});
    stream.push_back(Message{n.off, {static_cast<unsigned char>(0x80 | n.string), note, 0}});
  }
  std::stable_sort(stream.begin(), stream.end(),
                   [](const Message& a, const Message& b) { return a.time < b.time; });
  return stream;
}

struct NoteFigures {
  long in = 0;          // notes played
  long out = 0;         // notes that came out
  long unexpected = 0;  // note messages that match no note played
  long strikes = 0, opens = 0;
  long xruns = 0;
  // Lost notes with an xrun reported from just before to just after them, or
  // whose note-on or note-off the rig could only send late (JACK stalled).
  long lostNearXrun = 0;
  // From the server's log: xruns whose first client not finished was one of
  // the program's, and of those, the ones where it was running (its cycle's
  // work took too long) rather than not yet scheduled.
  long programFirst = 0, programRunning = 0;
  // Lost notes whose release still came out: the program saw the note-off
  // within the minimum length of the note-on, which on this stream happens
  // only when JACK delivers both ends together after a stall.
  long lostButReleased = 0;
  std::vector<double> lateness;  // seconds past the delay, per note out
  // While it played: seconds, the program's CPU seconds (0 with none), and
  // the machine's busy CPU seconds, all processes.
  double wall = 0, programCpu = 0, machineCpu = 0;
};

// Pairs each note played with what came out on its string, in order: the
// program's fret message for it, or through the plain connection the
// note-on itself. Lateness is counted from the frame the note was played at.
NoteFigures MatchNotes(const std::vector<Message>& stream, const Rig& sender,
                       const std::vector<Received>& got, bool program, double delay) {
  struct Played {
    jack_nframes_t frame, offFrame;
    int note;
    bool sentLate;  // its note-on or note-off
    bool out = false, released = false;
  };
  NoteFigures f;
  std::vector<Played> notes;
  std::deque<std::size_t> waiting[kStringCount], unreleased[kStringCount];
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const Message& m = stream[i];
    const int s = m.bytes[0] & 0x0F;
    if ((m.bytes[0] & 0xF0) == 0x80 && !waiting[s].empty()) {
      Played& on = notes[waiting[s].back()];
      on.offFrame = sender.FrameOf(m);
      on.sentLate |= sender.SentLate(i);
    }
    if ((m.bytes[0] & 0xF0) != 0x90) continue;
    waiting[s].push_back(notes.size());
    unreleased[s].push_back(notes.size());
    notes.push_back(Played{sender.FrameOf(m), 0, m.bytes[1], sender.SentLate(i)});
  }
  f.in = static_cast<long>(notes.size());

  for (const Received& r : got) {
    int s, note;
    if (program) {
      if (r.size != kAdapterMessageSize || r.bytes[5] < 1 || r.bytes[5] > kStringCount) {
        ++f.unexpected;
        continue;
      }
      s = r.bytes[5] - 1;
      note = r.bytes[6];
      if (r.bytes[4] == 0x05) {
        ++f.strikes;
        continue;
      }
      if (note == kStandardTuning[s]) {
        ++f.opens;
        // The latest note released before it: releases on a string are
        // further apart than an open-string message is late.
        auto& queue = unreleased[s];
        const auto after = std::find_if(queue.begin(), queue.end(),
                                        [&](std::size_t n) { return notes[n].offFrame > r.frame; });
        if (after != queue.begin()) {
          notes[*(after - 1)].released = true;
          queue.erase(queue.begin(), after);
        }
        continue;
      }
    } else {
      if (r.size != 3 || (r.bytes[0] & 0xF0) != 0x90) continue;
      s = r.bytes[0] & 0x0F;
      note = r.bytes[1];
    }
    // The first note still waiting with this number, sent before it came;
    // those before it were missed.
    auto& queue = waiting[s];
    const auto hit = std::find_if(queue.begin(), queue.end(), [&](std::size_t n) {
      return notes[n].note == note && notes[n].frame <= r.frame;
    });
    if (hit == queue.end()) {
      ++f.unexpected;
      continue;
    }
    Played* p = &notes[*hit];
    queue.erase(queue.begin(), hit + 1);
    p->out = true;
    f.lateness.push_back(double(r.frame - p->frame) / kBenchSampleRate - delay);
    ++f.out;
  }
  const auto frames = [](double seconds) {
    return static_cast<jack_nframes_t>(seconds * kBenchSampleRate);
  };
  for (const Played& p : notes) {
    if (p.out) continue;
    f.lostNearXrun +=
        p.sentLate || sender.XrunBetween(p.frame - frames(0.010), p.frame + frames(delay + 0.025));
    f.lostButReleased += p.released;
  }
  return f;
}

// The JACK server's messages. For each xrun it names, in graph order, every
// client that had not finished the cycle, and whether that client had been
// woken but not yet run ("Triggered") or was still running ("Running").
class ServerLog {
 public:
  explicit ServerLog(std::string path) : m_path(std::move(path)) {}
  const std::string& Path() const { return m_path; }
  std::streamoff Size() const {
    std::error_code error;
    const auto size = std::filesystem::file_size(m_path, error);
    return error ? 0 : static_cast<std::streamoff>(size);
  }

  // Counts, between two sizes of the log, the xruns whose first unfinished
  // client is the program's (its client is named "Fretlane").
  void Blame(std::streamoff from, std::streamoff to, NoteFigures& f) const {
    std::ifstream log(m_path);
    log.seekg(from);
    std::string line;
    bool inXrun = false;
    const std::string mark = "client = ", finished = " was not finished, state = ";
    while (log.tellg() >= 0 && log.tellg() < to && std::getline(log, line)) {
      const auto at = line.find(mark), end = line.find(finished);
      if (at == std::string::npos || end == std::string::npos) {
        inXrun = false;
        continue;
      }
      if (inXrun) continue;
      inXrun = true;
      if (line.compare(at + mark.size(), 8, "Fretlane") != 0) continue;
      ++f.programFirst;
      f.programRunning += line.compare(end + finished.size(), 7, "Running") == 0;
    }
  }

 private:
  std::string m_path;
};

// Plays `stream` from `sender` and counts what `receiver` got meanwhile, and
// the CPU time of the program (`pid`, when it is the receiver).
NoteFigures PlayNotes(Rig& sender, const Rig& receiver, const std::vector<Message>& stream,
                      pid_t pid, double delay, const ServerLog& log) {
  const bool program = pid > 0;
  const std::size_t from = receiver.ReceivedCount();
  const long xruns = sender.xruns.load();
  const std::streamoff logFrom = log.Size();
  const CpuSnapshot before = TakeSnapshot(pid);
  sender.Play(&stream);
  const double end = EngineClock() + stream.back().time + 10;
  while (!sender.Finished() && EngineClock() < end) SleepFor(0.05);
  const CpuSnapshot after = TakeSnapshot(pid);
  SleepFor(0.5);  // what is still held back comes out
  NoteFigures f = MatchNotes(stream, sender, receiver.Messages(from), program, delay);
  f.wall = after.wall - before.wall;
  f.programCpu = after.process - before.process;
  f.machineCpu = BusyCpus(before.machine, after.machine) * f.wall;
  f.xruns = sender.xruns.load() - xruns;
  log.Blame(logFrom, log.Size(), f);
  return f;
}

void Add(NoteFigures& total, const NoteFigures& f) {
  total.in += f.in;
  total.out += f.out;
  total.unexpected += f.unexpected;
  total.strikes += f.strikes;
  total.opens += f.opens;
  total.xruns += f.xruns;
  total.lostNearXrun += f.lostNearXrun;
  total.programFirst += f.programFirst;
  total.programRunning += f.programRunning;
  total.lostButReleased += f.lostButReleased;
  total.lateness.insert(total.lateness.end(), f.lateness.begin(), f.lateness.end());
  total.wall += f.wall;
  total.programCpu += f.programCpu;
  total.machineCpu += f.machineCpu;
}

void PrintNotes(const char* label, const NoteFigures& f) {
  std::printf("  %-32s %6ld %6ld %6ld %6ld %6ld %8.2f %6.2f %6.2f\n", label, f.in, f.out,
              f.in - f.out, f.lostNearXrun, f.xruns, 1000 * Percentile(f.lateness, 0.5),
              1000 * Percentile(f.lateness, 0.99), 1000 * Percentile(f.lateness, 1.0));
}

bool RunBusy(const Options& o, const TempHome& home) {
  const WindowManagerWord desktop;
  const ServerLog log(home.Path() + "/jackd.log");
  MusiciansServer jack(kBusyPeriod, log.Path());
  Rig rig;
  if (!StartJack(jack, rig)) return false;
  const std::vector<Message> stream = NoteStream(o.busySeconds, o.notesPerSecond, o.seed);
  const double delay = kBusyMinLength * 0.001;

  // The plain connection (the rig's guitar straight into another client,
  // the program not running) and the program take turns, so that whatever
  // else the machine does falls on both alike.
  NoteFigures plainIdle, plain, idle, unshown, loaded;
  std::string realtime;
  bool closedNormally = true;
  long overflows = 0;
  for (int round = 1; round <= o.rounds; ++round) {
    {
      Rig other;
      if (!other.Open("Plain Receiver") ||
          !ConnectJackPorts("Load Rig:guitar", "Plain Receiver:receiver")) {
        Log("cannot connect the plain receiver");
        return false;
      }
      SleepFor(0.5);
      if (round == 1) {
        Log("idle machine, plain connection");
        Add(plainIdle, PlayNotes(rig, other, stream, 0, 0.0, log));
      }
      BusyProcesses busy(o.busyProcesses);
      SleepFor(1.0);
      Log("round %d, busy machine, plain connection", round);
      Add(plain, PlayNotes(rig, other, stream, 0, 0.0, log));
    }
    Program child(o.program, home, "GhostNoteFilter=" + std::to_string(kBusyMinLength) + "\n");
    if (!child.Start(rig)) return false;
    SleepFor(1.0);
    if (round == 1) {
      Log("idle machine, the program");
      Add(idle, PlayNotes(rig, rig, stream, child.pid, delay, log));
      // The same with its window off the screen: the engine's share, and
      // what the window does besides drawing.
      child.window.Unmap();
      SleepFor(1.0);
      Log("idle machine, the program, its window not shown");
      Add(unshown, PlayNotes(rig, rig, stream, child.pid, delay, log));
      child.window.Map();
      SleepFor(1.0);
    }
    {
      BusyProcesses busy(o.busyProcesses);
      SleepFor(1.0);
      Log("round %d, busy machine, the program", round);
      Add(loaded, PlayNotes(rig, rig, stream, child.pid, delay, log));
    }
    if (round == 1) realtime = RealtimePriorities(child.pid);
    closedNormally = child.Close() && closedNormally;
    const long count = child.RingOverflows();
    overflows = count < 0 || overflows < 0 ? -1 : overflows + count;
  }

  std::printf(
      "\nFretlane on a busy machine: %d busy processes beside it on %u CPUs; JACK dummy driver,\n"
      "%d Hz, period %d frames (%.2f ms). %g notes/s of %.0f ms on six strings, %g s a part, sent\n"
      "on time from the bench's JACK process callback; the program's minimum length is %d ms.\n"
      "The busy parts: %d rounds of the plain connection (program not running), then the "
      "program.\n",
      o.busyProcesses, std::thread::hardware_concurrency(), kBenchSampleRate, kBusyPeriod,
      1000.0 * kBusyPeriod / kBenchSampleRate, o.notesPerSecond, kNoteLength * 1000, o.busySeconds,
      kBusyMinLength, o.rounds);
  std::printf("  %-32s %6s %6s %6s %6s %6s %8s %6s %6s\n", "", "in", "out", "lost", "by xrun",
              "xruns", "late p50", "p99", "max ms");
  PrintNotes("plain connection, idle machine", plainIdle);
  PrintNotes("plain connection, busy machine", plain);
  PrintNotes("the program, idle machine", idle);
  PrintNotes("the program, window not shown", unshown);
  PrintNotes("the program, busy machine", loaded);
  std::printf(
      "  (lost by xrun: lost notes with an xrun reported from 10 ms before to 25 ms after them, "
      "or\n"
      "  whose note-on or note-off JACK let the bench send only a period or more late;\n"
      "  lateness: arrival past the note's own frame, minus the delay for the program, whose\n"
      "  output lands at the start of a period: up to a period of it is JACK's)\n");
  std::printf("  notes lost with no xrun near them: idle %ld, busy %ld\n",
              idle.in - idle.out - idle.lostNearXrun, loaded.in - loaded.out - loaded.lostNearXrun);
  std::printf(
      "  lost notes whose release still came out (taken for ghost notes): idle %ld, busy %ld\n",
      idle.lostButReleased, loaded.lostButReleased);
  std::printf("  strikes and open-string messages: idle %ld and %ld, busy %ld and %ld, of %ld\n",
              idle.strikes, idle.opens, loaded.strikes, loaded.opens, loaded.in);
  std::printf("  note messages matching no note played: plain %ld, idle %ld, busy %ld\n",
              plain.unexpected, idle.unexpected, loaded.unexpected);
  std::printf("  input ring overflows (the program's own count): %ld\n", overflows);
  const auto perSecond = [](double seconds, const NoteFigures& f) {
    return f.wall > 0 ? seconds / f.wall : NAN;
  };
  std::printf(
      "  the program's CPU while playing: idle %.4f, busy %.4f CPU s/s; machine load (ticks):\n"
      "  plain idle %.2f, plain busy %.2f, program idle %.2f, program busy %.2f CPUs\n",
      perSecond(idle.programCpu, idle), perSecond(loaded.programCpu, loaded),
      perSecond(plainIdle.machineCpu, plainIdle), perSecond(plain.machineCpu, plain),
      perSecond(idle.machineCpu, idle), perSecond(loaded.machineCpu, loaded));
  std::printf(
      "  the program's CPU with its window not shown (idle machine): %.4f CPU s/s; the window's\n"
      "  share of the idle figure: %.4f CPU s/s\n",
      perSecond(unshown.programCpu, unshown),
      perSecond(idle.programCpu, idle) - perSecond(unshown.programCpu, unshown));
  std::printf("  the program's realtime threads (priority): %s\n", realtime.c_str());
  const bool xrunsMet = loaded.xruns <= plain.xruns + plain.xruns / 10;
  std::printf("  xruns with the program %ld, plain connection %ld: %s (plain + 10%%)\n",
              loaded.xruns, plain.xruns, xrunsMet ? "met" : "NOT met");
  std::printf(
      "  xruns in which the first client late was the program's: idle %ld, busy %ld; of these,\n"
      "  it was running its cycle (not waiting to be scheduled): idle %ld, busy %ld\n",
      idle.programFirst, loaded.programFirst, idle.programRunning, loaded.programRunning);
  std::printf("  closed by its close button: %s\n", closedNormally ? "yes, exit status 0" : "NO");
  // Every note played came out whole: its fret and strike messages, then
  // the open string for its release. The plain connection is not judged.
  const auto complete = [](const NoteFigures& f) {
    return f.out == f.in && f.strikes == f.in && f.opens == f.in && f.unexpected == 0;
  };
  const bool ok = complete(idle) && complete(unshown) && complete(loaded) && overflows == 0 &&
                  xrunsMet && closedNormally;
  std::printf("  result: %s\n", ok ? "ok" : "FAILED");
  return ok;
}

// ---------------------------------------------------------------------------
// The periods run: the same notes through the program at the periods
// musicians choose, from 64 frames for the lowest latency to 4,096 to save
// power. A note's length must be the one it was played with whatever the
// period: notes shorter than a period but longer than the minimum length
// come out, though their note-on and note-off reach the program in one
// cycle. Two kinds of notes: 20 ms with a 5 ms minimum length (the busy
// run's), and 60 ms with the default 50 ms.

struct NoteKind {
  const char* label;
  double hold;            // seconds
  int minLength;          // ms, the program's setting
  double notesPerSecond;  // round the six strings: each string's notes stay apart
};

const NoteKind kNoteKinds[] = {
    {"20 ms notes, 5 ms minimum", 0.020, 5, 250},
    {"60 ms notes, 50 ms minimum", 0.060, 50, 40},
};

bool ReadPeriods(const char* text, std::vector<int>* periods) {
  periods->clear();
  for (const char* at = text; *at;) {
    char* end = nullptr;
    const long period = std::strtol(at, &end, 10);
    if (end == at || period < 16 || period > 8192) return false;
    periods->push_back(static_cast<int>(period));
    at = *end == ',' ? end + 1 : end;
    if (*end && *end != ',') return false;
  }
  return !periods->empty();
}

bool RunPeriods(const Options& o, const TempHome& home) {
  std::printf(
      "\nFretlane at each period: JACK dummy driver, %d Hz, the program alone on the server with\n"
      "the bench's client; %g s of notes a row, six strings in turn, sent on time from the\n"
      "bench's JACK process callback at their own frames.\n",
      kBenchSampleRate, o.periodSeconds);
  std::printf("  %-6s %-27s %6s %6s %6s %6s %8s %6s %6s %8s\n", "frames", "", "in", "out", "lost",
              "xruns", "late p50", "p99", "max ms", "max/per.");
  bool ok = true;
  for (const int period : o.periodFrames) {
    const ServerLog log(home.Path() + "/jackd-" + std::to_string(period) + ".log");
    MusiciansServer jack(period, log.Path());
    Rig rig;
    if (!StartJack(jack, rig)) return false;
    for (const NoteKind& kind : kNoteKinds) {
      const std::vector<Message> stream =
          NoteStream(o.periodSeconds, kind.notesPerSecond, o.seed, kind.hold);
      Program child(o.program, home, "GhostNoteFilter=" + std::to_string(kind.minLength) + "\n");
      if (!child.Start(rig)) return false;
      SleepFor(1.0);
      Log("period %d frames, %s", period, kind.label);
      const NoteFigures f = PlayNotes(rig, rig, stream, child.pid, kind.minLength * 0.001, log);
      const bool closed = child.Close();
      const long overflows = child.RingOverflows();
      const double periodSeconds = double(period) / kBenchSampleRate;
      std::printf("  %-6d %-27s %6ld %6ld %6ld %6ld %8.2f %6.2f %6.2f %8.2f\n", period, kind.label,
                  f.in, f.out, f.in - f.out, f.xruns, 1000 * Percentile(f.lateness, 0.5),
                  1000 * Percentile(f.lateness, 0.99), 1000 * Percentile(f.lateness, 1.0),
                  Percentile(f.lateness, 1.0) / periodSeconds);
      const bool whole = f.out == f.in && f.strikes == f.in && f.opens == f.in &&
                         f.unexpected == 0 && overflows == 0 && closed;
      if (!whole)
        std::printf("         (strikes %ld, opens %ld, unexpected %ld, ring overflows %ld, %s)\n",
                    f.strikes, f.opens, f.unexpected, overflows,
                    closed ? "closed normally" : "NOT closed normally");
      ok = ok && whole;
    }
  }
  std::printf(
      "  (lateness: arrival at the bench's client past the note's own frame, minus the minimum\n"
      "  length. The bench's client both plays and receives, so JACK hands it the program's\n"
      "  output a cycle after the program wrote it: one period of it is that, and up to one more\n"
      "  the program's wait for the first cycle after the minimum length; max/per. is the\n"
      "  largest in periods)\n");
  std::printf("  result: %s\n", ok ? "ok" : "FAILED");
  return ok;
}

// ---------------------------------------------------------------------------
// The churn run: another program making and removing ports without end, and
// thousands of ports at once, while the program's window keeps its lists.

// A JACK client of the bench's that makes and removes ports.
class PortMaker {
 public:
  explicit PortMaker(const char* name) {
    m_client = jack_client_open(name, JackNoStartServer, nullptr);
    if (m_client && jack_activate(m_client) != 0) {
      jack_client_close(m_client);
      m_client = nullptr;
    }
  }
  ~PortMaker() {
    StopChurning();
    if (m_client) jack_client_close(m_client);
  }
  bool Open() const { return m_client != nullptr; }
  // Makes `count` more ports; how many it made.
  int Make(int count) {
    int made = 0;
    for (int i = 0; i < count; ++i) {
      const std::string name = "port " + std::to_string(m_ports.size());
      jack_port_t* port =
          jack_port_register(m_client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
      if (!port) break;
      m_ports.push_back(port);
      ++made;
    }
    return made;
  }
  void RemoveAll() {
    for (jack_port_t* port : m_ports) jack_port_unregister(m_client, port);
    m_ports.clear();
  }
  // Makes `count` ports and removes them again, over and over, on a thread
  // of its own; how many rounds it made is told by StopChurning.
  void Churn(int count) {
    m_stop = false;
    m_thread = std::thread([this, count] {
      while (!m_stop) {
        Make(count);
        RemoveAll();
        ++m_rounds;
      }
    });
  }
  long StopChurning() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    return m_rounds;
  }

 private:
  jack_client_t* m_client = nullptr;
  std::vector<jack_port_t*> m_ports;
  std::atomic<bool> m_stop{false};
  long m_rounds = 0;
  std::thread m_thread;
};

// Pings the window every 20 ms for `seconds`; the longest round trip, or -1
// when a ping went unanswered.
double LongestPing(WindowProbe& window, double seconds) {
  long serial = 1000000;
  const double end = EngineClock() + seconds;
  while (EngineClock() < end) {
    window.Ping(++serial);
    const double next = EngineClock() + 0.02;
    while (EngineClock() < next) {
      window.Collect();
      SleepFor(0.002);
    }
  }
  const double answerBy = EngineClock() + 10;
  while (window.Unanswered() > 0 && EngineClock() < answerBy) {
    window.Collect();
    SleepFor(0.005);
  }
  if (window.Unanswered() > 0) return -1;
  const std::vector<double> trips = window.RoundTrips();
  return trips.empty() ? -1 : *std::max_element(trips.begin(), trips.end());
}

bool RunChurn(const Options& o, const TempHome& home) {
  // Room for the many ports, beside the rig's and the program's.
  JackServer jack(256, kBenchSampleRate, "", std::max(o.manyPorts, o.startPorts) + 256,
                  JackServer::Cycles::RunWithoutLateClients);
  if (!jack.Running()) {
    Log("jackd did not start");
    return false;
  }
  Rig rig;
  if (!rig.Open()) {
    Log("cannot open the bench's JACK client");
    return false;
  }
  std::printf(
      "churn run: JACK period 256 frames, %d ports made and removed in a loop for %g s; "
      "%d ports under a running window; %d and %d ports at start-up\n",
      o.churnPorts, o.churnSeconds, o.manyPorts, o.startPorts, o.manyPorts);
  bool ok = true;
  {
    // Another program's ports churning under the window.
    Program child(o.program, home, "");
    if (!child.Start(rig)) return false;
    PortMaker churner("Churner");
    if (!churner.Open()) return false;
    // The GUI thread is the program's first.
    const CpuSnapshot before = TakeSnapshot(child.pid, child.pid);
    churner.Churn(o.churnPorts);
    const double longest = LongestPing(child.window, o.churnSeconds);
    const long rounds = churner.StopChurning();
    const CpuSnapshot after = TakeSnapshot(child.pid, child.pid);
    const double wall = after.wall - before.wall;
    std::printf(
        "  churning (%ld rounds of %d ports): the program's CPU %.3f CPU s/s (its GUI thread "
        "%.3f), the window's longest ping %.1f ms\n",
        rounds, o.churnPorts, (after.process - before.process) / wall,
        (after.worker.seconds - before.worker.seconds) / wall, 1000 * longest);
    // A single port churning.
    PortMaker single("Single Churner");
    const CpuSnapshot before1 = TakeSnapshot(child.pid);
    single.Churn(1);
    LongestPing(child.window, o.churnSeconds);
    single.StopChurning();
    const CpuSnapshot after1 = TakeSnapshot(child.pid);
    std::printf("  one port churning: the program's CPU %.3f CPU s/s\n",
                (after1.process - before1.process) / (after1.wall - before1.wall));
    // Many ports registered at once under the running window.
    PortMaker many("Many Ports");
    const CpuSnapshot beforeMany = TakeSnapshot(child.pid);
    std::thread maker([&] { many.Make(o.manyPorts); });
    const double longestMany = LongestPing(child.window, 3);
    maker.join();
    const CpuSnapshot afterMany = TakeSnapshot(child.pid);
    std::printf(
        "  %d ports made under the window: the program's CPU %.3f CPU s/s over %.1f s, its "
        "longest ping %.1f ms\n",
        o.manyPorts, (afterMany.process - beforeMany.process) / (afterMany.wall - beforeMany.wall),
        afterMany.wall - beforeMany.wall, 1000 * longestMany);
    ok = child.Close() && longest >= 0 && longestMany >= 0;
  }
  // The time from the program's start until its window is up with its
  // ports connected, with a few ports there and with many; the median of
  // a few starts each.
  const auto startUp = [&](int ports, int* made) {
    std::vector<double> times;
    for (int i = 0; i < o.starts; ++i) {
      PortMaker many("Many Ports");
      *made = many.Make(ports);
      Program child(o.program, home, "");
      const double start = EngineClock();
      if (!child.Start(rig)) return -1.0;
      times.push_back(EngineClock() - start);
      ok = child.Close() && ok;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  };
  int few = 0;
  int made = 0;
  const double fewStart = startUp(0, &few);
  const double manyStart = startUp(o.startPorts, &made);
  if (fewStart < 0 || manyStart < 0) return false;
  std::printf(
      "  the window up with its ports connected (median of %d starts): %.2f s with %d "
      "ports of others, %.2f s with %d (%.2f times as long)\n",
      o.starts, fewStart, few, manyStart, made, manyStart / fewStart);
  if (o.manyPorts != o.startPorts) {
    const double most = startUp(o.manyPorts, &made);
    if (most < 0) return false;
    std::printf("  and %.2f s with %d ports of others\n", most, made);
  }
  std::printf("  result: %s\n", ok ? "ok" : "FAILED");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  SetBenchName("load_bench");
  Options o;
  BenchOptions options(
      "usage: load_bench [--program PATH] [--only flood|busy|periods|churn]\n"
      "                  [--seconds S] [--rate MESSAGES_PER_S] [--period FRAMES] [--seed N]\n"
      "                  [--busy-seconds S] [--notes-per-s N] [--busy-processes N]\n"
      "                  [--rounds N] [--churn-seconds S] [--churn-ports N]\n"
      "                  [--many-ports N] [--periods FRAMES,...] [--period-seconds S]\n"
      "                  [--start-ports N] [--starts N]\n"
      "  the flood run: 10 s, 3200 messages/s, period 256, seed 1\n"
      "  the busy-machine run: 10 s per part, 250 notes/s, 2 busy processes, 3 rounds\n"
      "  the periods run: 10 s of each kind of note at 64, 256, 1024 and 4096 frames\n"
      "  the churn run: 50 ports churning for 5 s, 2000 ports at once; start-up with none,\n"
      "  1500 and 2000 ports, the median of 3 starts each\n"
      "  the program: the built fretlane\n");
  options.Add("--program", &o.program);
  options.Add("--only", [&o](const char* run) {
    o.flood = std::strcmp(run, "flood") == 0;
    o.busy = std::strcmp(run, "busy") == 0;
    o.periods = std::strcmp(run, "periods") == 0;
    o.churn = std::strcmp(run, "churn") == 0;
    return o.flood || o.busy || o.periods || o.churn;
  });
  options.Add("--seconds", &o.seconds);
  options.Add("--rate", &o.rate);
  options.Add("--period", &o.period);
  options.Add("--seed", &o.seed);
  options.Add("--busy-seconds", &o.busySeconds);
  options.Add("--notes-per-s", &o.notesPerSecond);
  options.Add("--busy-processes", &o.busyProcesses);
  options.Add("--rounds", &o.rounds);
  options.Add("--churn-seconds", &o.churnSeconds);
  options.Add("--churn-ports", &o.churnPorts);
  options.Add("--many-ports", &o.manyPorts);
  options.Add("--periods", [&o](const char* list) { return ReadPeriods(list, &o.periodFrames); });
  options.Add("--period-seconds", &o.periodSeconds);
  options.Add("--start-ports", &o.startPorts);
  options.Add("--starts", &o.starts);
  if (!options.Parse(argc, argv)) return 2;
  if (o.seconds <= 0 || o.rate <= 0 || o.period < 16 || o.busySeconds <= 0 ||
      o.notesPerSecond <= 0 || o.busyProcesses < 0 || o.rounds < 1 || o.periodSeconds <= 0 ||
      o.starts < 1)
    return options.Usage();
  signal(SIGPIPE, SIG_IGN);

  TempHome home;
  XvfbDisplay display;
  if (!display.Running()) {
    Log("Xvfb did not start");
    return 1;
  }
  bool ok = true;
  if (o.flood) ok = RunFlood(o, home) && ok;
  if (o.busy) ok = RunBusy(o, home) && ok;
  if (o.periods) ok = RunPeriods(o, home) && ok;
  if (o.churn) ok = RunChurn(o, home) && ok;
  return ok ? 0 : 1;
}
