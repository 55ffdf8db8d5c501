// The engine on WinMM under Wine, and then Fretlane.exe itself, between a
// guitar and a receiver that are clients of a real ALSA sequencer: Wine's
// MIDI driver lists the sequencer's ports as WinMM devices. Runs inside the
// ALSA guest (scripts/winmm-road.sh builds the Windows programs and the
// Wine prefix and starts it there); skipped where there is no sequencer,
// no Wine or no Windows program.
//
// Wine reads the sequencer's ports once per process, so the guitar and the
// receiver are made before the program starts; ports that come and go
// while it runs cannot be shown here.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "Guitar.h"
#include "WindowIds.h"
#include "support/DroppedDChord.h"
#include "support/MidiPorts.h"
#include "support/Wait.h"
#include "support/XvfbDisplay.h"

namespace {

// Wine's first start in a fresh guest takes up to half a minute, its first
// MIDI call several seconds more; on a machine loaded beside the guest's
// emulation, several times that.
constexpr double kWineStart = 240.0;

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

std::string OnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (Executable(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

// A child with its standard input and output on pipes of ours, its
// standard error in the file `errors`; killed when this process dies.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& errors) : m_errors(errors) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(in[0], 0);
      dup2(out[1], 1);
      const int log = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, 2);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
  }
  ~Child() {
    CloseInput();
    if (m_out >= 0) close(m_out);
    if (m_pid > 0 && Wait(5.0) < 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }
  // Writes `text` to its standard input; false when it is closed.
  bool Write(const std::string& text) {
    std::size_t done = 0;
    while (m_in >= 0 && done < text.size()) {
      const ssize_t wrote = write(m_in, text.data() + done, text.size() - done);
      if (wrote <= 0) return false;
      done += static_cast<std::size_t>(wrote);
    }
    return m_in >= 0;
  }
  void CloseInput() {
    if (m_in >= 0) close(m_in);
    m_in = -1;
  }
  // The next line it writes, waiting up to `seconds`; false at the end of
  // its output or when none came.
  bool ReadLine(std::string* line, double seconds) {
    const double deadline = EngineClock() + seconds;
    for (;;) {
      const std::size_t end = m_buffer.find('\n');
      if (end != std::string::npos) {
        *line = m_buffer.substr(0, end);
        if (!line->empty() && line->back() == '\r') line->pop_back();
        m_buffer.erase(0, end + 1);
        m_lines.push_back(*line);
        return true;
      }
      const double left = deadline - EngineClock();
      if (left <= 0) return false;
      pollfd fd{m_out, POLLIN, 0};
      if (m_out >= 0 && poll(&fd, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
      char chunk[4096];
      const ssize_t got = m_out >= 0 ? read(m_out, chunk, sizeof chunk) : 0;
      if (got <= 0) return false;
      m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
  }
  // Reads lines until one is `wanted`; false when none was.
  bool ReadUntil(const std::string& wanted, double seconds) {
    const double deadline = EngineClock() + seconds;
    std::string line;
    while (ReadLine(&line, std::max(0.0, deadline - EngineClock()))) {
      if (line == wanted) return true;
    }
    return false;
  }
  // Its exit status, waiting up to `seconds`; -1 when it has not ended.
  int Wait(double seconds) {
    const double deadline = EngineClock() + seconds;
    // Its end wakes the wait as its output does.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    struct Closing {
      int fd;
      ~Closing() {
        if (fd >= 0) close(fd);
      }
    } closing{ended};
    for (;;) {
      int status = 0;
      const pid_t done = waitpid(m_pid, &status, WNOHANG);
      if (done == m_pid) {
        m_pid = -1;
        // The rest of what it wrote, kept as lines.
        std::string line;
        while (ReadLine(&line, 1.0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      const double left = deadline - EngineClock();
      if (left <= 0) return -1;
      // Its output ending comes just before it ends. Without a process
      // handle (an old kernel), a look at it every 10 ms.
      pollfd fds[2] = {{m_out, POLLIN, 0}, {ended, POLLIN, 0}};
      const int timeout = ended >= 0 ? static_cast<int>(left * 1000) + 1 : 10;
      if (poll(fds, 2, timeout) > 0 && fds[0].revents != 0) {
        char chunk[4096];
        const ssize_t got = read(m_out, chunk, sizeof chunk);
        if (got > 0) {
          m_buffer.append(chunk, static_cast<std::size_t>(got));
        } else {
          close(m_out);
          m_out = -1;
        }
      }
    }
  }
  const std::vector<std::string>& Lines() const { return m_lines; }
  // What it wrote, and the end of what it wrote to standard error.
  std::string Said() const {
    std::string said = ::testing::PrintToString(m_lines) + "\n--- standard error:\n";
    if (FILE* file = std::fopen(m_errors.c_str(), "r")) {
      char chunk[4096];
      std::string errors;
      for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        errors.append(chunk, got);
      std::fclose(file);
      said += errors.size() > 4000 ? errors.substr(errors.size() - 4000) : errors;
    }
    return said;
  }

 private:
  std::string m_errors;
  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  std::string m_buffer;
  std::vector<std::string> m_lines;
};

// Wine's server and its display, kept from the first test that needs them
// to the end of the tests: each start of them costs seconds.
struct WineSession {
  bool ready = false;
  std::unique_ptr<XvfbDisplay> display;

  void End() {
    if (ready) {
      EXPECT_EQ(std::system("wineserver -k"), 0);
    }
    ready = false;
    display.reset();
  }
};
WineSession& Wine() {
  static WineSession session;
  return session;
}

class WinMmRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CurrentMidiWorld() != MidiWorld::Alsa) GTEST_SKIP() << "not in the ALSA guest";
    m_wine = OnPath("wine");
    if (m_wine.empty()) GTEST_SKIP() << "no Wine here";
    if (!Executable(FRETLANE_WINMM_ROAD)) GTEST_SKIP() << "no " << FRETLANE_WINMM_ROAD;
    struct stat prefix;
    if (stat(FRETLANE_WINMM_PREFIX "/system.reg", &prefix) != 0)
      GTEST_SKIP() << "no Wine prefix in " << FRETLANE_WINMM_PREFIX;
    if (Wine().ready) return;
    // Wine's server wants the display from its start.
    Wine().display = std::make_unique<XvfbDisplay>();
    ASSERT_TRUE(Wine().display->Running());
    setenv("WINEPREFIX", FRETLANE_WINMM_PREFIX, 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d", 1);
    // Run from the guest's own /tmp: pages of a program read from the
    // shared folder can come back as zeros.
    ASSERT_TRUE(CopyToTmp(FRETLANE_WINMM_ROAD, kProgram));
    ASSERT_EQ(std::system("wineserver -p"), 0);
    // The first Wine process sets Wine up: given its own time.
    Child warmUp({m_wine, kProgram}, "/tmp/warm-up.log");
    ASSERT_TRUE(warmUp.Started());
    ASSERT_GE(warmUp.Wait(kWineStart), 0) << "Wine did not start";
    Wine().ready = true;
  }

  static bool CopyToTmp(const std::string& from, const std::string& to) {
    const std::string copy = "cp '" + from + "' '" + to + "'";
    return std::system(copy.c_str()) == 0;
  }

  // The program between the devices `input` and `output`, once it has
  // opened them and is ready for notes.
  std::unique_ptr<Child> Start(const std::string& input, const std::string& output) {
    auto program = std::make_unique<Child>(
        std::vector<std::string>{m_wine, kProgram, input, output}, "/tmp/winmm_road.log");
    EXPECT_TRUE(program->ReadUntil("ready", kWineStart)) << program->Said();
    EXPECT_TRUE(Said(*program, "input: " + input)) << program->Said();
    EXPECT_TRUE(Said(*program, "output: " + output)) << program->Said();
    EXPECT_TRUE(Said(*program, "opened input: yes")) << program->Said();
    EXPECT_TRUE(Said(*program, "opened output: yes")) << program->Said();
    return program;
  }
  static bool Said(const Child& program, const std::string& line) {
    const std::vector<std::string>& lines = program.Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Ends the program as the player closes it: nothing was dropped. Judged
  // by what it wrote: a process that loaded Wine's MIDI driver may crash as
  // it ends, even ended by TerminateProcess.
  static void End(Child& program) {
    program.CloseInput();
    EXPECT_GE(program.Wait(kPatience), 0) << "the program did not end\n" << program.Said();
    EXPECT_TRUE(Said(program, "dropped 0")) << program.Said();
  }

  static constexpr char kProgram[] = "/tmp/winmm_road.exe";
  std::string m_wine;
};

// Wine names a sequencer port "client - port".
const char kGuitarDevice[] = "Test Guitar - guitar";
const char kReceiverDevice[] = "Test Receiver - receiver";

TEST_F(WinMmRoadTest, ANoteFromAnAlsaGuitarReachesAnAlsaReceiver) {
  TestGuitar guitar("Test Guitar", "guitar");
  TestReceiver receiver("Test Receiver", "receiver");
  std::unique_ptr<Child> program = Start(kGuitarDevice, kReceiverDevice);
  if (HasFailure()) return;
  ASSERT_TRUE(WaitFor([&] { return guitar.Connections().size() == 1; }, "the guitar read"));
  ASSERT_TRUE(WaitFor([&] { return receiver.Connections().size() == 1; }, "the receiver fed"));

  // String 1 (channel 1, e' in standard tuning), fret 3.
  guitar.NoteOn(1, 64 + 3, 100);
  const double played = guitar.LastSentTime();
  ASSERT_TRUE(WaitFor([&] { return receiver.Count() >= 2; }, "the fret and the strike"))
      << ::testing::PrintToString(receiver.HexMessages());
  EXPECT_EQ(receiver.HexMessages(),
            (std::vector<std::string>{"F0 08 40 0A 01 01 43 F7", "F0 08 40 0A 05 01 6E F7"}));
  std::printf("[ note road ] %.1f ms from the guitar to the fret message at the receiver\n",
              (receiver.Messages().front().time - played) * 1e3);

  receiver.Clear();
  guitar.NoteOff(1, 64 + 3);
  ASSERT_TRUE(WaitFor([&] { return receiver.Count() >= 1; }, "the release"));
  EXPECT_EQ(receiver.HexMessages(), std::vector<std::string>{"F0 08 40 0A 01 01 40 F7"})
      << "back to the open string";
  End(*program);
}

// Two receivers of one name: Wine lists both alike, the program numbers the
// second as Windows does, and that one is the one fed.
TEST_F(WinMmRoadTest, ASecondReceiverOfTheSameNameIsChosenByItsNumber) {
  TestGuitar guitar("Test Guitar", "guitar");
  TestReceiver first("Test Receiver", "receiver");
  TestReceiver second("Test Receiver", "receiver");
  std::unique_ptr<Child> program = Start(kGuitarDevice, std::string("2- ") + kReceiverDevice);
  if (HasFailure()) return;
  EXPECT_TRUE(Said(*program, std::string("output: ") + kReceiverDevice)) << program->Said();
  ASSERT_TRUE(WaitFor([&] { return second.Connections().size() == 1; }, "the second fed"));
  EXPECT_TRUE(first.Connections().empty());

  guitar.NoteOn(2, 59 + 5, 100);  // string 2, fret 5
  ASSERT_TRUE(WaitFor([&] { return second.Count() >= 2; }, "the fret and the strike"));
  EXPECT_EQ(second.HexMessages(),
            (std::vector<std::string>{"F0 08 40 0A 01 02 40 F7", "F0 08 40 0A 05 02 6E F7"}));
  EXPECT_EQ(first.Count(), 0u) << "the first receiver of that name was not chosen";
  End(*program);
}

// window_reader.exe, started by the first test of Fretlane.exe and kept
// to the end.
std::unique_ptr<Child>& Reader() {
  static std::unique_ptr<Child> reader;
  return reader;
}

// Fretlane.exe as the player runs it: its settings file prepared in the
// Wine prefix's %APPDATA%, its window read by window_reader.exe, a program
// of the desktop's like any other. Each start of it costs seconds, so each
// test starts it once or twice and looks at several things meanwhile.
class FretlaneExeTest : public WinMmRoadTest {
 protected:
  // What the reader saw of the window.
  struct View {
    bool shown = false;
    std::map<int, std::string> lists;     // by control id: the entries, " | " between
    std::map<int, std::string> selected;  // by control id: the selected entry, or empty
    std::string status;                   // the status line
  };

  void SetUp() override {
    WinMmRoadTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!Executable(FRETLANE_EXE)) GTEST_SKIP() << "no " << FRETLANE_EXE;
    if (!Executable(FRETLANE_WINDOW_READER)) GTEST_SKIP() << "no " << FRETLANE_WINDOW_READER;
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    m_settings = std::string(FRETLANE_WINMM_PREFIX "/drive_c/users/") + user->pw_name +
                 "/AppData/Roaming/Fretlane";
    if (Reader()) return;
    ASSERT_TRUE(CopyToTmp(FRETLANE_EXE, kFretlane));
    ASSERT_TRUE(CopyToTmp(FRETLANE_WINDOW_READER, kReader));
    Reader() = std::make_unique<Child>(std::vector<std::string>{m_wine, kReader},
                                       "/tmp/window_reader.log");
    ASSERT_TRUE(Reader()->Started());
    // Its first answer waits for it to start, and for Wine's desktop: a
    // program that asks for a window before the desktop is there may get
    // none (on a loaded machine).
    const std::string patience = std::to_string(static_cast<int>(kWineStart * 1000));
    ASSERT_EQ(Ask("desktop " + patience, 2 * kWineStart), std::vector<std::string>{"desktop ready"})
        << Reader()->Said();
  }

  // The settings file the program reads at its start, of `lines`.
  void WriteSettings(const std::vector<std::string>& lines) {
    ASSERT_EQ(std::system(("mkdir -p '" + m_settings + "'").c_str()), 0);
    std::ofstream file(m_settings + "/Fretlane.conf", std::ios::trunc);
    for (const std::string& line : lines) file << line << "\r\n";
    ASSERT_TRUE(file.good());
  }

  std::unique_ptr<Child> StartProgram() {
    auto program =
        std::make_unique<Child>(std::vector<std::string>{m_wine, kFretlane}, "/tmp/fretlane.log");
    EXPECT_TRUE(program->Started());
    return program;
  }

  // Closes the window as its close box does, and waits for the program to
  // end. How it ends is not judged: Wine's MIDI driver may crash on the
  // way out of a process that loaded it.
  void Close(std::unique_ptr<Child>& program) {
    Ask("close");
    EXPECT_GE(program->Wait(kPatience), 0) << "the program did not end\n" << program->Said();
    EXPECT_TRUE(WaitFor([&] { return !ReadWindow().shown; }, "the window gone"));
    program.reset();
  }

  // The reader's answer to `command`, up to its "end".
  static std::vector<std::string> Ask(const std::string& command, double seconds = kPatience) {
    std::vector<std::string> answer;
    if (!Reader()->Write(command + "\n")) return answer;
    const double deadline = EngineClock() + seconds;
    std::string line;
    while (Reader()->ReadLine(&line, std::max(0.0, deadline - EngineClock()))) {
      if (line == "end") return answer;
      answer.push_back(line);
    }
    ADD_FAILURE() << "no answer to " << command << "\n" << Reader()->Said();
    return answer;
  }

  static View ReadWindow() {
    View view;
    for (const std::string& line : Ask("read")) {
      int id = 0;
      int length = 0;
      if (std::sscanf(line.c_str(), "list %d: %n", &id, &length) == 1 && length > 0) {
        view.lists[id] = line.substr(static_cast<std::size_t>(length));
      } else if (std::sscanf(line.c_str(), "selected %d: %n", &id, &length) == 1 && length > 0) {
        view.selected[id] = line.substr(static_cast<std::size_t>(length));
      } else if (line.rfind("status: ", 0) == 0) {
        view.status = line.substr(8);
        view.shown = true;
      }
    }
    return view;
  }

  static std::vector<std::string> Received(TestReceiver& receiver, std::size_t count) {
    return ::Received(receiver, count, 0.3);
  }

  static constexpr char kFretlane[] = "/tmp/Fretlane.exe";
  static constexpr char kReader[] = "/tmp/window_reader.exe";
  static constexpr int kInputList = WindowIds::ID_INPUT_PORT;
  static constexpr int kOutputList = WindowIds::ID_OUTPUT_PORT;
  std::string m_settings;  // %APPDATA%\Fretlane in the prefix
};

// The guitar on the strings' channels in dropped D, 100 ms and a velocity
// of 60, both ports chosen by name.
std::vector<std::string> Settings(const std::string& output) {
  return {"InputPort=" + std::string(kGuitarDevice), "OutputPort=" + output, "Tuning5=d1",
          "GhostNoteFilter=100", "MinVelocityFilter=60"};
}

// The lists show the sequencer's ports, a second device of one name
// numbered; one note, a chord with a ghost note and a soft note and their
// release reach the receiver chosen by name and no other; after a restart,
// with the devices numbered otherwise, both ports are found again.
TEST_F(FretlaneExeTest, BetweenAnAlsaGuitarAndReceiverAndAgainAfterARestart) {
  auto spare = std::make_unique<TestGuitar>("Spare Guitar", "guitar");
  TestGuitar guitar("Test Guitar", "guitar");
  TestReceiver receiver("Test Receiver", "receiver");
  TestReceiver twin("Test Receiver", "receiver");
  WriteSettings(Settings(kReceiverDevice));
  std::unique_ptr<Child> program = StartProgram();
  ASSERT_TRUE(
      WaitFor([&] { return guitar.Connections().size() == 1; }, "the guitar read", kWineStart))
      << program->Said();
  ASSERT_TRUE(WaitFor([&] { return receiver.Connections().size() == 1; }, "the receiver fed"));

  const std::string inputs =
      "(none) | Spare Guitar - guitar | Test Guitar - guitar | Midi Through Port-0";
  const std::string outputs = std::string("(none) | ") + kReceiverDevice + " | 2- " +
                              kReceiverDevice + " | Midi Through Port-0";
  View view;
  EXPECT_TRUE(WaitFor(
      [&] {
        view = ReadWindow();
        return view.selected[kOutputList] == kReceiverDevice;
      },
      "the receiver shown"));
  EXPECT_EQ(view.lists[kInputList], inputs);
  EXPECT_EQ(view.lists[kOutputList], outputs);
  EXPECT_EQ(view.selected[kInputList], kGuitarDevice);
  EXPECT_EQ(view.lists.count(WindowIds::ID_MIDI_SYSTEM), 0u) << "one MIDI system: no choice";
  EXPECT_EQ(view.status, "");
  // Opening a drop-down reads the devices again: the same, still open.
  Ask("dropdown " + std::to_string(kInputList));
  Ask("dropdown " + std::to_string(kOutputList));
  view = ReadWindow();
  EXPECT_EQ(view.lists[kInputList], inputs);
  EXPECT_EQ(view.lists[kOutputList], outputs);
  EXPECT_EQ(view.selected[kInputList], kGuitarDevice);
  EXPECT_EQ(view.selected[kOutputList], kReceiverDevice);

  // String 1, fret 3, held back 100 ms; then its release.
  guitar.NoteOn(1, 64 + 3, 100);
  const double played = guitar.LastSentTime();
  EXPECT_EQ(Received(receiver, 2),
            (std::vector<std::string>{"F0 08 40 0A 01 01 43 F7", "F0 08 40 0A 05 01 6E F7"}));
  if (receiver.Count() > 0) {
    EXPECT_GE(receiver.Messages().front().time - played, 0.1) << "held back by the minimum length";
    std::printf("[ Fretlane.exe ] %.1f ms from the guitar to the fret message, 100 ms of it held\n",
                (receiver.Messages().front().time - played) * 1e3);
  }
  receiver.Clear();
  guitar.NoteOff(1, 64 + 3);
  EXPECT_EQ(Received(receiver, 1), std::vector<std::string>{"F0 08 40 0A 01 01 40 F7"});

  receiver.Clear();
  guitar.SendTogether(DroppedDChord());
  EXPECT_EQ(Received(receiver, kDroppedDChordSent.size()), kDroppedDChordSent);
  receiver.Clear();
  ReleaseDroppedDChord(guitar);
  EXPECT_EQ(Received(receiver, kDroppedDReleaseSent.size()), kDroppedDReleaseSent);
  EXPECT_EQ(twin.Count(), 0u) << "the second receiver of that name was not chosen";
  EXPECT_TRUE(twin.Connections().empty());
  EXPECT_TRUE(spare->Connections().empty());

  Close(program);
  EXPECT_TRUE(WaitFor([&] { return guitar.Connections().empty(); }, "the guitar let go"));
  // The spare guitar was listed first: without it every device's number
  // is one less.
  spare.reset();
  receiver.Clear();
  program = StartProgram();
  ASSERT_TRUE(WaitFor([&] { return guitar.Connections().size() == 1; }, "the guitar read again",
                      kWineStart))
      << program->Said();
  ASSERT_TRUE(
      WaitFor([&] { return receiver.Connections().size() == 1; }, "the receiver fed again"));
  EXPECT_TRUE(WaitFor(
      [&] {
        view = ReadWindow();
        return view.selected[kOutputList] == kReceiverDevice;
      },
      "the receiver shown again"));
  EXPECT_EQ(view.lists[kInputList], "(none) | Test Guitar - guitar | Midi Through Port-0");
  EXPECT_EQ(view.selected[kInputList], kGuitarDevice);
  guitar.NoteOn(2, 59 + 5, 100);  // string 2, fret 5
  EXPECT_EQ(Received(receiver, 2),
            (std::vector<std::string>{"F0 08 40 0A 01 02 40 F7", "F0 08 40 0A 05 02 6E F7"}));
  EXPECT_EQ(twin.Count(), 0u);
  Close(program);
}

// The second of two receivers of one name, chosen by its number, is the
// one fed; then a receiver that is not there is waited for, the status
// line says so, and nothing is sent anywhere else.
TEST_F(FretlaneExeTest, TheSecondOfOneNameAndOneThatIsMissing) {
  TestGuitar guitar("Test Guitar", "guitar");
  TestReceiver receiver("Test Receiver", "receiver");
  TestReceiver twin("Test Receiver", "receiver");
  const std::string second = std::string("2- ") + kReceiverDevice;
  WriteSettings(Settings(second));
  std::unique_ptr<Child> program = StartProgram();
  ASSERT_TRUE(WaitFor([&] { return twin.Connections().size() == 1; }, "the second fed", kWineStart))
      << program->Said();
  ASSERT_TRUE(WaitFor([&] { return guitar.Connections().size() == 1; }, "the guitar read"));
  EXPECT_TRUE(receiver.Connections().empty()) << "the first of that name was not chosen";
  EXPECT_TRUE(
      WaitForValue([&] { return ReadWindow().selected[kOutputList]; }, second, "the second shown"));
  guitar.NoteOn(2, 59 + 5, 100);
  EXPECT_EQ(Received(twin, 2),
            (std::vector<std::string>{"F0 08 40 0A 01 02 40 F7", "F0 08 40 0A 05 02 6E F7"}));
  EXPECT_EQ(receiver.Count(), 0u);
  Close(program);

  twin.Clear();
  WriteSettings(Settings("Game Adapter - in"));
  program = StartProgram();
  ASSERT_TRUE(
      WaitFor([&] { return guitar.Connections().size() == 1; }, "the guitar read", kWineStart))
      << program->Said();
  // As on Linux.
  EXPECT_TRUE(WaitForValue([&] { return ReadWindow().status; },
                           std::string("Output port 'Game Adapter - in' is gone; waiting for it"),
                           "the status line"));
  View view = ReadWindow();
  EXPECT_EQ(view.selected[kOutputList], "") << "nothing selected while it is awaited";
  guitar.NoteOn(1, 64 + 3, 100);
  EXPECT_TRUE(HoldsFor(
      [&] {
        return receiver.Count() == 0 && twin.Count() == 0 && receiver.Connections().empty() &&
               twin.Connections().empty();
      },
      "nothing sent to a receiver nobody chose", 0.5));
  Close(program);
}

// The CPU seconds a process has used so far (its every thread), or -1.
double CpuSeconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(file, stat);
  // After the name in parentheses: the state, then utime and stime as the
  // 12th and 13th fields.
  const std::size_t name = stat.rfind(')');
  if (name == std::string::npos) return -1;
  std::istringstream fields(stat.substr(name + 2));
  std::string field;
  double ticks = 0;
  for (int i = 0; i < 13 && fields >> field; ++i)
    if (i >= 11) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The Wine servers running in the guest, by pid.
std::vector<pid_t> WineServers() {
  std::vector<pid_t> servers;
  DIR* proc = opendir("/proc");
  if (!proc) return servers;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream comm(std::string("/proc/") + entry->d_name + "/comm");
    std::string name;
    if (comm && std::getline(comm, name) && name == "wineserver") servers.push_back(pid);
  }
  closedir(proc);
  return servers;
}

// The CPU seconds the Wine servers have used, by pid.
std::map<pid_t, double> WineServersCpu() {
  std::map<pid_t, double> cpu;
  for (pid_t pid : WineServers()) cpu[pid] = CpuSeconds(pid);
  return cpu;
}

// Playing as the load run does on Linux (scripts/load.sh --only busy):
// 250 notes a second of 20 ms for 10 s, a note every 4 ms on the next
// string, with the window showing. What was struck and what the program
// and Wine's server cost meanwhile is printed (an emulated machine: a
// figure on paper; a sender there may be late, which makes ghost notes of
// some, so the count is a figure too). The window still answers after.
// A measurement, not a test, and one that can overfill the emulated
// receiver's pool: run only when asked, with scripts/winmm-road.sh build
// --gtest_also_run_disabled_tests --gtest_filter='*TwoHundred*'.
TEST_F(FretlaneExeTest, DISABLED_TwoHundredFiftyNotesASecond) {
  TestGuitar guitar("Test Guitar", "guitar");
  TestReceiver receiver("Test Receiver", "receiver");
  WriteSettings({"InputPort=" + std::string(kGuitarDevice),
                 "OutputPort=" + std::string(kReceiverDevice), "GhostNoteFilter=5"});
  std::unique_ptr<Child> program = StartProgram();
  ASSERT_TRUE(
      WaitFor([&] { return guitar.Connections().size() == 1; }, "the guitar read", kWineStart))
      << program->Said();
  ASSERT_TRUE(WaitFor([&] { return receiver.Connections().size() == 1; }, "the receiver fed"));
  ASSERT_TRUE(WaitForValue([&] { return ReadWindow().selected[kOutputList]; },
                           std::string(kReceiverDevice), "the receiver shown"));

  constexpr int kNotes = 2500;
  constexpr int kStep = 4;       // ms between notes
  constexpr int kHeldSteps = 5;  // 20 ms
  auto note = [](int i) { return kStandardTuning[i % kStringCount] + 1 + i % 12; };
  const std::map<pid_t, double> serversBefore = WineServersCpu();
  const double programBefore = CpuSeconds(program->Pid());
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kNotes + kHeldSteps; ++i) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(kStep * i));
    if (i < kNotes) guitar.NoteOn(i % kStringCount + 1, note(i), 100);
    const int off = i - kHeldSteps;
    if (off >= 0) guitar.NoteOff(off % kStringCount + 1, note(off));
  }
  const double played =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto strikes = [&] {
    int count = 0;
    for (const std::string& message : receiver.HexMessages())
      if (message.rfind("F0 08 40 0A 05", 0) == 0) ++count;
    return count;
  };
  // Until the last of them has come out: none for half a second.
  for (int settled = strikes(); settled < kNotes;) {
    if (HoldsFor([&] { return strikes() == settled; }, "no more strikes", 0.5)) break;
    settled = strikes();
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double programCpu = CpuSeconds(program->Pid()) - programBefore;
  // What the servers there both times used meanwhile.
  double serverCpu = 0;
  for (const auto& [pid, after] : WineServersCpu()) {
    const auto before = serversBefore.find(pid);
    if (before != serversBefore.end() && before->second >= 0 && after >= 0)
      serverCpu += after - before->second;
  }
  std::printf(
      "[ Fretlane.exe ] %d notes in %.1f s (%.0f notes/s), %d struck; CPU over the %.1f s: the "
      "program %.4f CPU s/s, Wine's server %.4f CPU s/s\n",
      kNotes, played, kNotes / played, strikes(), wall, programCpu / wall, serverCpu / wall);
  EXPECT_GT(strikes(), 0);
  EXPECT_TRUE(ReadWindow().shown) << "the window answers";
  Close(program);
}

// The window as Fretlane.exe shows it, on a driver that can be told to
// refuse (window_road.exe): what Wine's driver never does, a real one does
// when it is busy, or when its device is unplugged as the notes go out.
class RefusingDriverTest : public FretlaneExeTest {
 protected:
  void SetUp() override {
    FretlaneExeTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!Executable(FRETLANE_WINDOW_ROAD)) GTEST_SKIP() << "no " << FRETLANE_WINDOW_ROAD;
    ASSERT_TRUE(CopyToTmp(FRETLANE_WINDOW_ROAD, kWindowRoad));
  }

  // The window between the guitar and `receiver` (its device `output`),
  // once both are connected.
  std::unique_ptr<Child> StartWindow(TestGuitar& guitar, TestReceiver& receiver,
                                     const std::string& output) {
    WriteSettings(Settings(output));
    auto program =
        std::make_unique<Child>(std::vector<std::string>{m_wine, kWindowRoad}, "/tmp/window.log");
    EXPECT_TRUE(program->ReadUntil("ready", kWineStart)) << program->Said();
    EXPECT_TRUE(WaitFor([&] { return guitar.Connections().size() == 1; }, "the guitar read"))
        << program->Said();
    EXPECT_TRUE(WaitFor([&] { return receiver.Connections().size() == 1; }, "the receiver fed"))
        << program->Said();
    return program;
  }

  // The program's answer to `command`.
  static std::string Command(Child& program, const std::string& command) {
    std::string answer;
    if (!program.Write(command + "\n") || !program.ReadLine(&answer, kPatience))
      ADD_FAILURE() << "no answer to " << command << "\n" << program.Said();
    return answer;
  }
  static int Refused(Child& program) {
    int refused = -1;
    std::sscanf(Command(program, "refused").c_str(), "refused %d", &refused);
    return refused;
  }

  static constexpr char kWindowRoad[] = "/tmp/window_road.exe";
};

// Sends the driver refuses give their headers back, every one: after more
// refusals than there are headers the messages go out again. The window
// tells how many were lost.
TEST_F(RefusingDriverTest, RefusedSendsAreToldAndTheirHeadersComeBack) {
  TestGuitar guitar("Test Guitar", "guitar");
  TestReceiver receiver("Test Receiver", "receiver");
  std::unique_ptr<Child> program = StartWindow(guitar, receiver, kReceiverDevice);
  if (HasFailure()) return;

  // Seven times the chord and its release, ten messages each: more than
  // the device's 64 headers.
  constexpr int kRefusals = 70;
  ASSERT_EQ(Command(*program, "refuse " + std::to_string(kRefusals)),
            "refusing " + std::to_string(kRefusals));
  for (int round = 1; round <= 7; ++round) {
    guitar.SendTogether(DroppedDChord());
    ASSERT_TRUE(
        WaitForValue([&] { return Refused(*program); }, round * 10 - 3, "the chord refused"))
        << "round " << round;
    ReleaseDroppedDChord(guitar);
    ASSERT_TRUE(WaitForValue([&] { return Refused(*program); }, round * 10, "the release refused"))
        << "round " << round;
  }
  EXPECT_TRUE(
      WaitForValue([&] { return ReadWindow().status; },
                   std::string("70 messages not sent: the output port could not take them in time"),
                   "the losses told"));
  EXPECT_EQ(receiver.Count(), 0u);

  guitar.NoteOn(2, 59 + 5, 100);  // string 2, fret 5
  EXPECT_EQ(Received(receiver, 2),
            (std::vector<std::string>{"F0 08 40 0A 01 02 40 F7", "F0 08 40 0A 05 02 6E F7"}))
      << "sent again once the driver takes them";
  EXPECT_EQ(Refused(*program), kRefusals);
  EXPECT_EQ(ReadWindow().status,
            "70 messages not sent: the output port could not take them in time");
  Close(program);
}

// The receiver quits as the notes go out, and its driver refuses the sends
// as a device unplugged: the window waits for it, sends nowhere else, and
// reconnects when Windows tells of a device of that name again. Wine's
// driver still has the sequencer address it read at the start, which the
// new receiver takes again.
TEST_F(RefusingDriverTest, ADeviceGoneMidSendIsWaitedForAndReconnectsWhenBack) {
  TestGuitar guitar("Test Guitar", "guitar");
  auto receiver = std::make_unique<TestReceiver>("Test Receiver", "receiver");
  TestReceiver other("Other Receiver", "receiver");
  const std::string address = receiver->Name();
  std::unique_ptr<Child> program = StartWindow(guitar, *receiver, kReceiverDevice);
  if (HasFailure()) return;
  const std::string otherDevice = "Other Receiver - receiver";
  const std::string listed =
      std::string("(none) | ") + kReceiverDevice + " | " + otherDevice + " | Midi Through Port-0";
  ASSERT_EQ(ReadWindow().lists[kOutputList], listed);

  ASSERT_EQ(Command(*program, std::string("unplug ") + kReceiverDevice),
            std::string("unplugged ") + kReceiverDevice);
  receiver.reset();
  guitar.NoteOn(1, 64 + 3, 100);  // string 1, fret 3: its fret and strike go nowhere
  View view;
  const std::string gone =
      std::string("Output port '") + kReceiverDevice + "' is gone; waiting for it";
  EXPECT_TRUE(WaitFor(
      [&] {
        view = ReadWindow();
        return view.status.rfind(gone, 0) == 0;
      },
      "the device waited for"))
      << view.status;
  EXPECT_EQ(view.lists[kOutputList], "(none) | " + otherDevice + " | Midi Through Port-0");
  EXPECT_EQ(view.selected[kOutputList], "") << "nothing chosen in its place";
  guitar.NoteOff(1, 64 + 3);
  guitar.NoteOn(2, 59 + 5, 100);
  EXPECT_TRUE(HoldsFor([&] { return other.Count() == 0 && other.Connections().empty(); },
                       "nothing sent to a receiver nobody chose", 0.5));
  guitar.NoteOff(2, 59 + 5);

  auto back = std::make_unique<TestReceiver>("Test Receiver", "receiver");
  ASSERT_EQ(back->Name(), address) << "the sequencer numbers the new receiver as the old one";
  ASSERT_EQ(Command(*program, std::string("plug ") + kReceiverDevice),
            std::string("plugged ") + kReceiverDevice);
  // Listed again, but nothing looks until Windows tells.
  EXPECT_TRUE(HoldsFor([&] { return back->Connections().empty(); }, "not yet reconnected", 0.3));
  ASSERT_EQ(Command(*program, "devicechange"), "devicechange told");
  EXPECT_TRUE(WaitFor([&] { return back->Connections().size() == 1; }, "reconnected"))
      << program->Said();
  EXPECT_TRUE(WaitForValue([&] { return ReadWindow().selected[kOutputList]; },
                           std::string(kReceiverDevice), "the device shown again"));
  view = ReadWindow();
  EXPECT_EQ(view.lists[kOutputList], listed);
  EXPECT_EQ(view.status.find("is gone"), std::string::npos) << view.status;

  guitar.NoteOn(3, 55 + 4, 100);  // string 3, fret 4
  EXPECT_EQ(Received(*back, 2),
            (std::vector<std::string>{"F0 08 40 0A 01 03 3B F7", "F0 08 40 0A 05 03 6E F7"}));
  EXPECT_EQ(other.Count(), 0u);
  Close(program);
}

void EndReader() {
  if (Reader()) Reader()->CloseInput();
  Reader().reset();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  MidiWorldSession world;
  if (!world.Ready()) {
    std::fprintf(stderr, "%s\n", world.Problem().c_str());
    return 1;
  }
  const int status = RUN_ALL_TESTS();
  EndReader();
  Wine().End();
  return status;
}
