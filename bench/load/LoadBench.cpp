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
// at all. Channels 7 to 16 carry random note-ons and note-offs that the
// program must ignore.
//
// Whether the window answered: every 100 ms the bench sends the window a
// _NET_WM_PING client message, as a window manager does to tell whether a
// program hangs; GTK answers it from the program's main loop, so an answer
// means the GUI thread dispatched its X events. Every ping must be answered;
// the round trips are reported.
//
// Prints what went in and out, lost and extra messages (both must be 0),
// JACK-level drops, xruns, the program's peak memory and the ping figures.
// Exit status 0 when nothing was lost or extra and the window answered
// throughout and closed normally. See scripts/load.sh.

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
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Adapter.h"
#include "Clock.h"
#include "support/JackServer.h"
#include "support/Spawn.h"
#include "support/TempHome.h"
#include "support/XvfbDisplay.h"

#ifndef FRETLANE_PROGRAM
#define FRETLANE_PROGRAM "fretlane"
#endif

namespace {

constexpr int kSampleRate = 48000;
constexpr int kMinVelocity = 40;  // the program's defaults
constexpr double kBurstSpan = 0.024;
constexpr double kMinSilence = 0.150;
constexpr double kMaxSilence = 0.250;
constexpr int kMaxBurst = 24;

void SleepFor(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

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
std::vector<std::vector<Output>> Expected(const std::vector<Message>& sent) {
  struct Event {
    double time;
    bool played;  // a note above the minimum velocity
    int note;
  };
  std::vector<std::vector<Event>> events(kStringCount);
  for (const Message& m : sent) {
    const int s = m.bytes[0] & 0x0F;
    const int status = m.bytes[0] & 0xF0;
    if (s >= kStringCount) continue;
    if (status == 0x90) {
      const int fret = m.bytes[1] - kStandardTuning[s];
      if (fret < 0 || fret > kMaxFret) continue;
      events[s].push_back(Event{m.time, m.bytes[2] > kMinVelocity, m.bytes[1]});
    } else if (status == 0x80) {
      events[s].push_back(Event{m.time, false, 0});
    }
  }
  std::vector<std::vector<Output>> expected(kStringCount);
  for (int s = 0; s < kStringCount; ++s) {
    const auto& e = events[s];
    for (std::size_t i = 0; i < e.size(); ++i) {
      if (!e[i].played) {
        expected[s].push_back(FretMessage(s, kStandardTuning[s]));
        continue;
      }
      // The stream puts every event within kBurstSpan of the next one on its
      // string or at least kMinSilence before it.
      const bool followed =
          i + 1 < e.size() && e[i + 1].time - e[i].time < (kBurstSpan + kMinSilence) / 2;
      if (followed) continue;  // cancelled as a ghost note
      expected[s].push_back(FretMessage(s, e[i].note));
      expected[s].push_back(StrikeMessage(s));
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
  bool Open() {
    m_client = jack_client_open("Load Rig", JackNoStartServer, nullptr);
    if (!m_client) return false;
    m_guitar = jack_port_register(m_client, "guitar", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    m_receiver =
        jack_port_register(m_client, "receiver", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!m_guitar || !m_receiver) return false;
    m_received.resize(400000);
    jack_set_process_callback(m_client, &Rig::Process, this);
    jack_set_xrun_callback(m_client, &Rig::XRun, this);
    return jack_activate(m_client) == 0;
  }
  ~Rig() {
    if (m_client) jack_client_close(m_client);
  }

  // Starts sending `stream` at the next cycle.
  void Play(const std::vector<Message>* stream) {
    m_stream = stream;
    m_startFrame = 0;
    m_playing = true;
  }
  bool Finished() const { return m_next.load() >= m_stream->size(); }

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

  std::vector<Received> Messages() const {
    return {m_received.begin(), m_received.begin() + m_count.load()};
  }

  std::atomic<long> writeFailures{0};  // guitar messages JACK had no room for
  std::atomic<long> lostOutput{0};     // the program's output events JACK had no room for
  std::atomic<long> overflow{0};       // received beyond the bench's record
  std::atomic<long> xruns{0};
  std::atomic<int> maxInPerCycle{0};   // messages written to the guitar port in one cycle
  std::atomic<int> maxOutPerCycle{0};  // messages the receiver got in one cycle
  std::atomic<int> maxOutBytesPerCycle{0};

 private:
  static int XRun(void* self) {
    ++static_cast<Rig*>(self)->xruns;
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
    if (m_playing) {
      if (m_startFrame == 0) m_startFrame = first;
      int written = 0;
      std::size_t next = m_next.load();
      while (next < m_stream->size()) {
        const Message& m = (*m_stream)[next];
        const jack_nframes_t at = m_startFrame + static_cast<jack_nframes_t>(m.time * kSampleRate);
        if (at >= first + frames) break;
        const jack_nframes_t offset = at > first ? at - first : 0;
        if (jack_midi_event_write(out, offset, m.bytes.data(), m.bytes.size()) != 0)
          ++writeFailures;
        ++written;
        ++next;
      }
      m_next = next;
      if (written > maxInPerCycle) maxInPerCycle = written;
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
  const std::vector<Message>* m_stream = nullptr;
  std::atomic<bool> m_playing{false};
  jack_nframes_t m_startFrame = 0;
  std::atomic<std::size_t> m_next{0};
  std::vector<Received> m_received;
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
    const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
    XSelectInput(m_display, m_root, SubstructureNotifyMask);
    const double end = EngineClock() + seconds;
    while (EngineClock() < end) {
      Window rootReturn, parent, *children = nullptr;
      unsigned count = 0;
      if (XQueryTree(m_display, m_root, &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !m_window; ++i) {
          XWindowAttributes attributes;
          if (!XGetWindowAttributes(m_display, children[i], &attributes) ||
              attributes.map_state != IsViewable)
            continue;
          Atom type;
          int format;
          unsigned long items, after;
          unsigned char* data = nullptr;
          if (XGetWindowProperty(m_display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                 &format, &items, &after, &data) == Success &&
              data && items == 1 && *reinterpret_cast<unsigned long*>(data) == unsigned(pid)) {
            m_window = children[i];
          }
          if (data) XFree(data);
        }
        if (children) XFree(children);
      }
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

long StatusKb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  }
  return -1;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

int Usage() {
  std::fprintf(stderr,
               "usage: load_bench [--program PATH] [--seconds S] [--rate MESSAGES_PER_S]\n"
               "                  [--period FRAMES] [--seed N]\n"
               "  defaults: the built fretlane, 10 s, 3200 messages/s, period 256, seed 1\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = FRETLANE_PROGRAM;
  double seconds = 10, rate = 3200;
  int period = 256;
  unsigned seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    if (arg == "--program")
      program = argv[++i];
    else if (arg == "--seconds")
      seconds = std::atof(argv[++i]);
    else if (arg == "--rate")
      rate = std::atof(argv[++i]);
    else if (arg == "--period")
      period = std::atoi(argv[++i]);
    else if (arg == "--seed")
      seed = static_cast<unsigned>(std::atol(argv[++i]));
    else
      return Usage();
  }
  if (seconds <= 0 || rate <= 0 || period < 16) return Usage();
  signal(SIGPIPE, SIG_IGN);

  TempHome home;
  XvfbDisplay display;
  if (!display.Running()) {
    std::fprintf(stderr, "load_bench: Xvfb did not start\n");
    return 1;
  }
  JackServer jack(period, kSampleRate);
  if (!jack.Running()) {
    std::fprintf(stderr, "load_bench: jackd did not start\n");
    return 1;
  }
  Rig rig;
  if (!rig.Open()) {
    std::fprintf(stderr, "load_bench: cannot open the bench's JACK client\n");
    return 1;
  }
  // The program's settings: this bench's ports, everything else default.
  const std::filesystem::path config = home.Path() + "/.config";
  std::filesystem::create_directories(config);
  std::ofstream(config / "Fretlane.conf") << "InputPort=Load Rig:guitar\n"
                                          << "OutputPort=Load Rig:receiver\n";

  std::fprintf(stderr, "load_bench: starting %s\n", program.c_str());
  const char* childArgv[] = {program.c_str(), nullptr};
  const pid_t child = SpawnChild(childArgv, true);
  if (child <= 0) return 1;

  WindowProbe window;
  bool ready = window.Find(child, 30);
  const double connectBy = EngineClock() + 30;
  while (ready && EngineClock() < connectBy &&
         (rig.Connections("guitar").empty() || rig.Connections("receiver").empty()))
    SleepFor(0.05);
  ready = ready && !rig.Connections("guitar").empty() && !rig.Connections("receiver").empty();
  if (!ready) {
    std::fprintf(stderr, "load_bench: the program's window or ports did not come up\n");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return 1;
  }
  const long rssAtStart = StatusKb(child, "VmRSS");

  const std::vector<Message> stream = MakeStream(seconds, rate, seed);
  std::fprintf(stderr, "load_bench: playing %zu messages over %g s\n", stream.size(), seconds);
  rig.Play(&stream);
  long serial = 0;
  const double drainUntil = EngineClock() + seconds + 1.5;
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
  const long hwm = StatusKb(child, "VmHWM");
  const long rssAtEnd = StatusKb(child, "VmRSS");

  window.Close();
  int status = 0;
  bool exited = false;
  const double exitBy = EngineClock() + 20;
  while (EngineClock() < exitBy) {
    if (waitpid(child, &status, WNOHANG) == child) {
      exited = true;
      break;
    }
    SleepFor(0.05);
  }
  if (!exited) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  const bool closedNormally = exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;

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
              program.c_str(), seconds, stream.size() / seconds);
  std::printf("JACK dummy driver, %d Hz, period %d frames (%.2f ms); seed %u\n", kSampleRate,
              period, 1000.0 * period / kSampleRate, seed);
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
                  rig.writeFailures == 0 && rig.lostOutput == 0 && rig.overflow == 0;
  std::printf("  result: %s\n", ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
