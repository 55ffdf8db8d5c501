#include "Box.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "BoxLog.h"
#include "BoxSignals.h"
#include "Clock.h"
#include "FilterRange.h"
#include "GuitarModel.h"
#include "MidiSystemChoice.h"
#include "MidiThread.h"
#include "PortMatch.h"
#include "PortName.h"
#include "PortRouting.h"
#include "Settings.h"
#include "StartupSystem.h"

namespace {

// The filters' keys, as the window's filter section keeps them.
const char kMinLengthKey[] = "GhostNoteFilter";
const char kMinVelocityKey[] = "MinVelocityFilter";

void Say(const std::string& line) {
  if (line.empty()) return;
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

const char* SystemName(MidiSystemKind kind) {
  switch (kind) {
    case MidiSystemKind::Alsa:
      return "the ALSA sequencer";
    case MidiSystemKind::Jack:
      return "JACK";
    case MidiSystemKind::Auto:
      break;
  }
  return "no MIDI system yet";
}

// The engine's client opened as start-up opens it; false, with the reason
// on standard error, when there is no MIDI system at all.
bool OpenMidi(MidiThread& engine, MidiSystemKind system) {
  if (engine.InitMidi(system)) return true;
  const int cause = engine.Ports().Failure();
  std::fprintf(stderr, "fretlaned: no MIDI system to open%s%s\n", cause ? ": " : "",
               cause ? std::strerror(cause) : "");
  return false;
}

// The file's own folder and name, links followed, for watching it.
void FolderAndName(const std::string& path, std::string* folder, std::string* name) {
  std::string file = path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) file = resolved;
  const std::string::size_type slash = file.rfind('/');
  *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  *name = slash == std::string::npos ? file : file.substr(slash + 1);
}

// The program's loop: one thread asleep in poll() until the engine, the
// MIDI system, a stop request or the settings' folder has news, or the
// routing (or a count of drops) asked to be woken.
class Box final : public IMidiCallback, public PortRouting::View {
 public:
  explicit Box(Settings& settings) : m_settings(settings), m_engine(this) {
    if (pipe2(m_news, O_NONBLOCK | O_CLOEXEC) != 0) m_news[0] = m_news[1] = -1;
  }
  ~Box() override {
    Stop();
    for (int fd : {m_news[0], m_news[1], m_notify})
      if (fd >= 0) close(fd);
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

  int Run();

 private:
  // What comes over the pipe from the other threads: whole records, each
  // written at once (far below PIPE_BUF), so that none mix.
  struct Record {
    char kind;  // 'n' the MIDI system's news, 'd' drops counted
    MidiNews news;
  };

  // IMidiCallback, on the engine's and the MIDI system's threads: each
  // only hands over, without waiting.
  void OnChordSent(const int frets[kStringCount]) override { (void)frets; }
  void OnNotesDropped(std::uint64_t total) override {
    m_notesDropped = total;
    HandOverDrops();
  }
  void OnSendsDropped(std::uint64_t total) override {
    m_sendsDropped = total;
    HandOverDrops();
  }
  void OnMidiNews(const MidiNews& news) override {
    if (!m_newsOpen.load() || !m_routing->HandOver(news)) return;
    if (!Put(Record{'n', news})) m_newsLost = true;
  }

  // PortRouting::View, on the loop.
  void ShowStatus(Direction direction, const std::string& text) override {
    const PortRoute& route = m_routing->Route(direction);
    Say(m_log.Status(direction, text, !route.noneChosen && !route.wanted.empty()));
  }
  void ShowSystemStatus(const std::string& text) override { Say(m_log.SystemStatus(text)); }
  void Connected(Direction direction, const std::string& name, bool opened) override {
    Say(m_log.Connected(direction, name, opened));
  }
  void SettingSaved(bool saved) override {
    Say(m_log.Saved(saved, m_settings.Path(), m_settings.Error()));
    // A save that found edits made outside says so in its note.
    if (m_settings.EditNote() != m_editNote) {
      m_editNote = m_settings.EditNote();
      Say(m_log.Edited(true, m_settings.Path()));
    }
  }
  void WakeAt(double at) override { m_wakeAt = at; }

  void HandOverDrops() {
    if (!m_dropsWait.exchange(true)) Put(Record{'d', MidiNews{}});
  }
  bool Put(const Record& record) {
    return m_news[1] >= 0 && write(m_news[1], &record, sizeof record) == sizeof record;
  }
  void TakeNews();
  void WatchSettings();
  void TakeSettingsEvents();
  void Stop();

  Settings& m_settings;
  int m_news[2] = {-1, -1};
  int m_notify = -1;
  std::string m_fileName;
  MidiThread m_engine;
  std::unique_ptr<PortRouting> m_routing;
  std::unique_ptr<GuitarModel> m_guitar;
  std::atomic<bool> m_newsOpen{false};
  std::atomic<bool> m_newsLost{false};
  std::atomic<bool> m_dropsWait{false};
  std::atomic<std::uint64_t> m_notesDropped{0};
  std::atomic<std::uint64_t> m_sendsDropped{0};
  BoxLog m_log;
  std::string m_editNote;
  double m_wakeAt = -1;
  bool m_stopped = false;
};

int Box::Run() {
  if (m_news[0] < 0) {
    std::fprintf(stderr, "fretlaned: cannot make a pipe: %s\n", std::strerror(errno));
    return 1;
  }
  const MidiSystemKind system = StartupSystem(m_settings);
  if (!OpenMidi(m_engine, system)) return 1;
  // The guitar and the filters before any port opens: the first note is
  // read as the settings say.
  m_guitar = std::make_unique<GuitarModel>(m_engine, m_settings,
                                           [this](bool saved) { SettingSaved(saved); });
  long stored;
  if (m_settings.Read(kMinLengthKey, &stored))
    m_engine.SetMinLength(SliderValue(stored, kMaxMinLength));
  if (m_settings.Read(kMinVelocityKey, &stored))
    m_engine.SetMinVelocity(SliderValue(stored, kMaxMinVelocity));
  if (!m_engine.Start()) {
    const int cause = m_engine.StartFailure();
    std::fprintf(stderr, "fretlaned: could not start the engine%s%s\n", cause ? ": " : "",
                 cause ? std::strerror(cause) : "");
    return 1;
  }
  Say(std::string("Started on ") + SystemName(m_engine.Ports().Current()) + "; settings in " +
      m_settings.Path());
  Say(m_settings.ReadNote());
  SettingSaved(m_settings.Error().empty());
  WatchSettings();
  m_routing = std::make_unique<PortRouting>(m_engine.Ports(), system, m_settings, *this);
  m_newsOpen = true;
  m_routing->Start();

  const int signals = box_signals::WaitFd();
  pollfd waits[3] = {{signals, POLLIN, 0}, {m_news[0], POLLIN, 0}, {m_notify, POLLIN, 0}};
  const nfds_t count = m_notify >= 0 ? 3 : 2;
  while (!box_signals::Requested()) {
    double due = m_wakeAt;
    const double counts = m_log.DueAt();
    if (counts >= 0 && (due < 0 || counts < due)) due = counts;
    int timeout = -1;
    if (due >= 0) {
      const double ms = std::ceil((due - EngineClock()) * 1000.0);
      timeout = ms <= 0 ? 0 : ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
    }
    const int ready = poll(waits, count, timeout);
    if (ready < 0 && errno != EINTR) {
      std::fprintf(stderr, "fretlaned: poll: %s\n", std::strerror(errno));
      break;
    }
    if (ready > 0 && waits[0].revents && box_signals::TakeRequest()) break;
    if (ready > 0 && waits[1].revents) TakeNews();
    if (ready > 0 && count > 2 && waits[2].revents) TakeSettingsEvents();
    const double now = EngineClock();
    if (m_wakeAt >= 0 && now >= m_wakeAt) {
      m_wakeAt = -1;
      m_routing->Wake();
    }
    for (const std::string& line : m_log.Wake(now)) Say(line);
  }
  Stop();
  return 0;
}

void Box::TakeNews() {
  Record records[32];
  for (;;) {
    const ssize_t got = read(m_news[0], records, sizeof records);
    if (got <= 0) break;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(Record); ++i) {
      if (records[i].kind == 'n') {
        m_routing->News(records[i].news);
      } else if (records[i].kind == 'd') {
        m_dropsWait = false;
        const double now = EngineClock();
        Say(m_log.Dropped(BoxLog::Drop::Notes, m_notesDropped.load(), now));
        Say(m_log.Dropped(BoxLog::Drop::Sends, m_sendsDropped.load(), now));
      }
    }
  }
  // News that found the pipe full: whatever it was, a look at the lists
  // sees what it told.
  if (m_newsLost.exchange(false)) m_routing->LookNow();
}

void Box::WatchSettings() {
  std::string folder;
  FolderAndName(m_settings.Path(), &folder, &m_fileName);
  m_notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_notify < 0) return;
  // Written in place (an editor's save), or replaced (ours, or an editor
  // that writes beside it and renames).
  const uint32_t events = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR;
  if (inotify_add_watch(m_notify, folder.c_str(), events) < 0) {
    close(m_notify);
    m_notify = -1;
  }
}

void Box::TakeSettingsEvents() {
  alignas(inotify_event) char buffer[4096];
  bool ours = false;
  for (;;) {
    const ssize_t got = read(m_notify, buffer, sizeof buffer);
    if (got <= 0) break;
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0 && m_fileName == event->name) ours = true;
      at += sizeof(inotify_event) + event->len;
    }
  }
  // The store's own saves leave the file as the store knows it.
  if (ours) Say(m_log.Edited(m_settings.ChangedOnDisk(), m_settings.Path()));
}

void Box::Stop() {
  if (m_stopped) return;
  m_stopped = true;
  m_newsOpen = false;
  if (m_routing) m_routing->ForgetPorts();
  if (m_guitar) m_guitar->ForgetEngine();
  m_engine.Stop();  // the worker has returned and both ports are closed
}

// An engine that is never started: its client alone, to look at the ports.
class Quiet final : public IMidiCallback {
 public:
  void OnChordSent(const int frets[kStringCount]) override { (void)frets; }
};

}  // namespace

int RunBox(Settings& settings) {
  Box box(settings);
  return box.Run();
}

int ListPorts(Settings& settings) {
  Quiet quiet;
  MidiThread engine(&quiet);
  if (!OpenMidi(engine, StartupSystem(settings))) return 1;
  MidiSystem& ports = engine.Ports();
  if (!ports.Available())
    std::fprintf(stderr, "fretlaned: %s\n", AbsentSystemText(ports.Wanted()).c_str());
  std::string text;
  for (Direction direction : {Direction::Input, Direction::Output}) {
    text += direction == Direction::Input ? "Input ports (--input):\n" : "Output ports (--output):\n";
    for (const std::string& port : ports.Ports(direction)) text += ShownPortName(port) + "\n";
  }
  engine.Stop();
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "fretlaned: cannot write the output: %s\n", std::strerror(errno));
  return 1;
}

int ChoosePorts(Settings& settings, const std::optional<std::string>& input,
                const std::optional<std::string>& output, pid_t runningCopy) {
  Quiet quiet;
  MidiThread engine(&quiet);
  if (!OpenMidi(engine, StartupSystem(settings))) return 1;
  MidiSystem& ports = engine.Ports();
  const MidiSystemKind system = ports.Current();
  std::vector<std::string> listed[2];
  for (Direction direction : {Direction::Input, Direction::Output})
    for (const std::string& port : ports.Ports(direction))
      listed[direction == Direction::Input ? 0 : 1].push_back(ShownPortName(port));
  engine.Stop();

  // Under the system's own key and the earlier one, in one save, as the
  // routing stores the player's choice.
  bool saved = true;
  {
    const Settings::Batch together(settings, [&saved](bool worked) { saved = worked; });
    for (Direction direction : {Direction::Input, Direction::Output}) {
      const std::optional<std::string>& name = direction == Direction::Input ? input : output;
      if (!name) continue;
      settings.Write(PortKey(MidiSystemKind::Auto, direction), *name);
      if (system != MidiSystemKind::Auto) settings.Write(PortKey(system, direction), *name);
    }
  }
  if (!saved) {
    std::fprintf(stderr, "fretlaned: could not save the settings to %s: %s\n",
                 settings.Path().c_str(), settings.Error().c_str());
    return 1;
  }
  for (Direction direction : {Direction::Input, Direction::Output}) {
    const std::optional<std::string>& name = direction == Direction::Input ? input : output;
    if (!name) continue;
    const char* which = direction == Direction::Input ? "Input" : "Output";
    if (name->empty()) {
      std::printf("%s port: none; nothing is %s\n", which,
                  direction == Direction::Input ? "read" : "sent");
      continue;
    }
    // Matched as the routing matches a stored name.
    const bool there = MatchPort(listed[direction == Direction::Input ? 0 : 1], *name) >= 0;
    std::printf("%s port: '%s'%s\n", which, name->c_str(),
                there ? "" : " (not there now: it is connected when it comes)");
  }
  if (runningCopy > 0)
    std::printf("The fretlaned running (process %ld) takes it up at its next start.\n",
                static_cast<long>(runningCopy));
  std::fflush(stdout);
  return 0;
}
