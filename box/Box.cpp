#include "Box.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "BoxLog.h"
#include "BoxSignals.h"
#include "Clock.h"
#include "FilterRange.h"
#include "GuitarModel.h"
#include "LearnLines.h"
#include "LearnSession.h"
#include "MidiSystemChoice.h"
#include "MidiThread.h"
#include "PortMatch.h"
#include "PortName.h"
#include "PortRouting.h"
#include "Settings.h"
#include "SettingsLockPosix.h"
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

const char* SystemName(std::optional<MidiSystemKind> kind) {
  switch (kind.value_or(MidiSystemKind::Auto)) {
    case MidiSystemKind::Alsa:
      return "the ALSA sequencer";
    case MidiSystemKind::Jack:
      return "JACK";
    case MidiSystemKind::WinMm:
      return "WinMM";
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

// The address of the socket at `path`; false when the path is too long
// for one.
bool SocketAddress(const std::string& path, sockaddr_un* address, socklen_t* length) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

// Writes all of `text` to `fd` (a terminal, a pipe or a socket); false when
// it cannot go (the reader is gone, or will not read).
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (wrote < 0 && errno == ENOTSOCK) {
      const ssize_t plain = write(fd, text.data() + done, text.size() - done);
      if (plain < 0 && errno == EINTR) continue;
      if (plain <= 0) return false;
      done += static_cast<std::size_t>(plain);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// The program's loop: one thread asleep in poll() until the engine, the
// MIDI system, a stop request, the settings' folder or a terminal learning
// the guitar has news, or the routing (or a count of drops) asked to be
// woken.
class Box final : public IMidiCallback, public PortRouting::View, public LearnSource {
 public:
  enum class Mode {
    Serve,  // plays, and lets a terminal learn the guitar (the socket)
    Learn   // learns the guitar from this terminal, then ends
  };
  Box(Settings& settings, const SettingsLock& lock, Mode mode)
      : m_settings(settings), m_learnPath(LearnSocketPath(lock)), m_mode(mode), m_engine(this) {
    if (pipe2(m_news, O_NONBLOCK | O_CLOEXEC) != 0) m_news[0] = m_news[1] = -1;
  }
  ~Box() override {
    Stop();
    for (int fd : {m_news[0], m_news[1], m_notify})
      if (fd >= 0) close(fd);
    if (m_listener >= 0) {
      close(m_listener);
      // With the lock still held, the socket is this copy's.
      unlink(m_learnPath.c_str());
    }
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

  int Run();

 private:
  // What comes over the pipe from the other threads: whole records, each
  // written at once (far below PIPE_BUF), so that none mix.
  struct Record {
    char kind;  // 'n' the MIDI system's news, 'd' drops counted, 'h' notes heard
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
  // Once until the loop takes the notes (MidiThread::TakeHeardNotes).
  void OnNotesHeard() override {
    if (!Put(Record{'h', MidiNews{}})) m_heardLost = true;
  }

  // LearnSource, on the loop.
  void SetLearning(bool on) override { m_engine.SetLearning(on); }
  void TakeHeardNotes(const std::function<void(const HeardNote&)>& take) override {
    m_engine.TakeHeardNotes(take);
  }
  bool InputOpen() override { return !m_engine.Ports().OpenName(Direction::Input).empty(); }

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

  // Learning the guitar from a terminal: `in` and `out` (one socket, or
  // standard input and output).
  void ListenForLearners();
  void TakeLearner();
  void BeginLearning(int in, int out);
  void TakeTyped();
  void ShowLearning();
  void EndLearning(const std::string& last);
  void Tell(const std::string& line);

  Settings& m_settings;
  std::string m_learnPath;
  Mode m_mode;
  int m_listener = -1;
  // The terminal learning, while one is.
  int m_in = -1;
  int m_out = -1;
  std::string m_typed;
  LearnView m_shown;
  bool m_learnEnded = false;
  int m_status = 0;
  int m_news[2] = {-1, -1};
  int m_notify = -1;
  std::string m_fileName;
  MidiThread m_engine;
  std::unique_ptr<PortRouting> m_routing;
  std::unique_ptr<GuitarModel> m_guitar;
  std::unique_ptr<LearnSession> m_session;
  std::atomic<bool> m_newsOpen{false};
  std::atomic<bool> m_newsLost{false};
  std::atomic<bool> m_heardLost{false};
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
  Say(std::string("fretlaned " FRETLANE_VERSION " started on ") +
      SystemName(m_engine.Ports().Current()) + "; settings in " + m_settings.Path());
  Say(m_settings.ReadNote());
  SettingSaved(m_settings.Error().empty());
  WatchSettings();
  m_routing = std::make_unique<PortRouting>(m_engine.Ports(), system, m_settings, *this);
  m_newsOpen = true;
  m_routing->Start();
  m_session = std::make_unique<LearnSession>(*this, *m_guitar);
  if (m_mode == Mode::Serve) {
    ListenForLearners();
  } else {
    BeginLearning(STDIN_FILENO, STDOUT_FILENO);
  }

  const int signals = box_signals::WaitFd();
  while (!box_signals::Requested() && !(m_mode == Mode::Learn && m_learnEnded)) {
    // Each turn: the terminal learning may have come or gone.
    pollfd waits[5] = {{signals, POLLIN, 0},
                       {m_news[0], POLLIN, 0},
                       {m_notify, POLLIN, 0},
                       {m_listener, POLLIN, 0},
                       {m_in, POLLIN, 0}};
    double due = m_wakeAt;
    const double counts = m_log.DueAt();
    if (counts >= 0 && (due < 0 || counts < due)) due = counts;
    int timeout = -1;
    if (due >= 0) {
      const double ms = std::ceil((due - EngineClock()) * 1000.0);
      timeout = ms <= 0 ? 0 : ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
    }
    // poll() passes over a negative descriptor.
    const int ready = poll(waits, 5, timeout);
    if (ready < 0 && errno != EINTR) {
      std::fprintf(stderr, "fretlaned: poll: %s\n", std::strerror(errno));
      break;
    }
    if (ready > 0 && waits[0].revents && box_signals::TakeRequest()) break;
    if (ready > 0 && waits[1].revents) TakeNews();
    if (ready > 0 && waits[2].revents) TakeSettingsEvents();
    if (ready > 0 && waits[3].revents) TakeLearner();
    if (ready > 0 && waits[4].revents && m_in >= 0) TakeTyped();
    const double now = EngineClock();
    if (m_wakeAt >= 0 && now >= m_wakeAt) {
      m_wakeAt = -1;
      m_routing->Wake();
    }
    for (const std::string& line : m_log.Wake(now)) Say(line);
  }
  // Learning that was not done leaves nothing half set: as Ctrl+C.
  if (m_in >= 0) {
    EndLearning("");
    if (m_mode == Mode::Learn) m_status = 130;
  }
  Stop();
  return m_status;
}

void Box::TakeNews() {
  Record records[32];
  for (;;) {
    const ssize_t got = read(m_news[0], records, sizeof records);
    if (got <= 0) break;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(Record); ++i) {
      if (records[i].kind == 'n') {
        m_routing->News(records[i].news);
      } else if (records[i].kind == 'h') {
        m_session->NotesHeard();
        ShowLearning();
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
  // And notes heard: they are taken now, or the engine would not tell again.
  if (m_heardLost.exchange(false)) {
    m_session->NotesHeard();
    ShowLearning();
  }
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
  if (m_session) m_session->ForgetEngine();
  if (m_routing) m_routing->ForgetPorts();
  if (m_guitar) m_guitar->ForgetEngine();
  m_engine.Stop();  // the worker has returned and both ports are closed
}

void Box::ListenForLearners() {
  if (m_learnPath.empty()) return;
  struct stat old;
  if (lstat(m_learnPath.c_str(), &old) == 0) {
    // Something of the user's own under that name is not touched.
    if (!S_ISSOCK(old.st_mode)) {
      Say("Learning from a terminal cannot reach this copy: " + m_learnPath + " is not a socket");
      return;
    }
    // Left by a copy that ended without tidying up: with the lock held,
    // nobody else listens there.
    unlink(m_learnPath.c_str());
  }
  sockaddr_un address;
  socklen_t length = 0;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  bool bound = false;
  // Private to the user before it listens: until then, nobody can connect.
  const bool ok = fd >= 0 && SocketAddress(m_learnPath, &address, &length) &&
                  (bound = bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) &&
                  chmod(m_learnPath.c_str(), 0600) == 0 && listen(fd, 4) == 0;
  if (!ok) {
    const int error = errno;
    if (bound) unlink(m_learnPath.c_str());
    if (fd >= 0) close(fd);
    Say("Learning from a terminal cannot reach this copy: " + m_learnPath + ": " +
        std::strerror(error));
    return;
  }
  m_listener = fd;
}

void Box::TakeLearner() {
  for (;;) {
    const int connection = accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // none left
    }
    // Only this copy's user, or the system's administrator, may change its
    // settings.
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool allowed = getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
                         (peer.uid == geteuid() || peer.uid == 0);
    if (!allowed) {
      close(connection);
      continue;
    }
    if (m_in >= 0) {
      WriteAll(connection, "Another terminal is learning the guitar now.\n");
      close(connection);
      continue;
    }
    Say("Learning the guitar from a terminal (process " + std::to_string(peer.pid) + ")");
    BeginLearning(connection, connection);
  }
}

void Box::Tell(const std::string& line) {
  if (m_out < 0) return;
  if (!WriteAll(m_out, line + "\n")) {
    // Nobody reads: as a terminal gone.
    m_typed.clear();
    m_out = -1;
  }
}

void Box::BeginLearning(int in, int out) {
  m_in = in;
  m_out = out;
  m_typed.clear();
  m_shown = LearnView();
  if (!m_session->Start()) {
    EndLearning("The guitar cannot be learned now.");
    return;
  }
  Tell("Learning the guitar: nothing is sent meanwhile.");
  ShowLearning();
}

void Box::ShowLearning() {
  if (m_in < 0 || !m_session->Learning()) return;
  LearnView view;
  const GuitarLearner& learner = m_session->Learner();
  view.learning = true;
  view.softness = learner.CurrentStep() == GuitarLearner::Step::Softness;
  view.canGoOn = m_session->CanGoOn();
  view.noInput = m_session->NoInput();
  view.step = learner.StepText();
  for (int s = 0; s < kStringCount; ++s) view.cells[s] = learner.Cell(s);
  view.message = learner.Message();
  for (const std::string& line : LearnLines(m_shown, view)) Tell(line);
  m_shown = view;
  if (m_out < 0) EndLearning("");
}

void Box::TakeTyped() {
  char bytes[256];
  const ssize_t got = read(m_in, bytes, sizeof bytes);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (got <= 0) {
    // The terminal is gone (Ctrl+C at the asking end, or the connection
    // lost): nothing changes.
    EndLearning("");
    return;
  }
  m_typed.append(bytes, static_cast<std::size_t>(got));
  // What was typed ahead waits for its turn, up to a line's worth.
  if (m_typed.size() > 4096) m_typed.erase(0, m_typed.size() - 4096);
  for (std::string::size_type end; m_in >= 0 && (end = m_typed.find('\n')) != std::string::npos;) {
    const std::string line = m_typed.substr(0, end);
    m_typed.erase(0, end + 1);
    switch (ReadLearnKey(line)) {
      case LearnKey::Done: {
        const bool strings = m_session->Learner().CurrentStep() == GuitarLearner::Step::Strings;
        const std::string note = strings ? m_session->Learner().DoneMessage() : std::string();
        m_session->Done();
        if (!note.empty()) Tell(note);
        EndLearning(strings ? "Done: the channels and the tuning learned are kept."
                            : "Done: each string's minimum velocity learned is kept.");
        break;
      }
      case LearnKey::Next:
        if (!m_session->CanGoOn()) {
          Tell("Play each open string first: the second step needs all six.");
          break;
        }
        if (m_session->Learner().CurrentStep() == GuitarLearner::Step::Softness) {
          m_session->Next();
          EndLearning("Done: the strings as set, each string's minimum velocity as it was.");
          break;
        }
        m_session->Next();
        ShowLearning();
        break;
      case LearnKey::Cancel:
        m_session->Cancel();
        EndLearning("Cancelled: nothing changed.");
        break;
      case LearnKey::Other:
        Tell(LearnKeysLine(m_shown));
        break;
    }
  }
}

void Box::EndLearning(const std::string& last) {
  const bool cancelled = m_session && m_session->Learning();
  // Not done: as Cancel, every setting as before.
  if (cancelled) m_session->Cancel();
  if (cancelled && m_mode == Mode::Learn) m_status = 130;
  if (m_mode == Mode::Serve)
    Say(cancelled || last.rfind("Cancelled", 0) == 0 ? "Learning from a terminal: nothing changed"
                                                     : "Learning from a terminal: " + last);
  Tell(cancelled && last.empty() ? "Cancelled: nothing changed." : last);
  if (m_in >= 0 && m_in != STDIN_FILENO) close(m_in);
  m_in = m_out = -1;
  m_typed.clear();
  m_shown = LearnView();
  m_learnEnded = true;
}

// An engine that is never started: its client alone, to look at the ports.
class Quiet final : public IMidiCallback {
 public:
  void OnChordSent(const int frets[kStringCount]) override { (void)frets; }
};

}  // namespace

std::string LearnSocketPath(const SettingsLock& lock) {
  std::string name = lock.Name();
  const std::string::size_type dot = name.rfind(".lock");
  if (dot != std::string::npos) name.resize(dot);
  return lock.Folder() + "/" + name + ".learn";
}

int RunBox(Settings& settings, const SettingsLock& lock) {
  Box box(settings, lock, Box::Mode::Serve);
  return box.Run();
}

int LearnHere(Settings& settings, const SettingsLock& lock) {
  Box box(settings, lock, Box::Mode::Learn);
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
    text +=
        direction == Direction::Input ? "Input ports (--input):\n" : "Output ports (--output):\n";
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
  const MidiSystemKind system = ports.Current().value_or(MidiSystemKind::Auto);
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
