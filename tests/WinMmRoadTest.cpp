// The engine on WinMM under Wine, between a guitar and a receiver that are
// clients of a real ALSA sequencer: Wine's MIDI driver lists the
// sequencer's ports as WinMM devices. Runs inside the ALSA guest
// (scripts/winmm-road.sh builds the Windows program and the Wine prefix and
// starts it there); skipped where there is no sequencer, no Wine or no
// Windows program.
//
// Wine reads the sequencer's ports once per process, so the guitar and the
// receiver are made before the program starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "support/MidiPorts.h"
#include "support/Wait.h"
#include "support/XvfbDisplay.h"

namespace {

// Wine's first start in a fresh guest takes up to half a minute, its first
// MIDI call several seconds more.
constexpr double kWineStart = 120.0;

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
      if (EngineClock() >= deadline) return -1;
      // Its output ending comes just before it ends.
      pollfd fd{m_out, POLLIN, 0};
      if (m_out >= 0 && poll(&fd, 1, 10) > 0) {
        char chunk[4096];
        const ssize_t got = read(m_out, chunk, sizeof chunk);
        if (got > 0) {
          m_buffer.append(chunk, static_cast<std::size_t>(got));
        } else {
          close(m_out);
          m_out = -1;
        }
      } else if (m_out < 0) {
        usleep(10000);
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
    if (s_wineReady) return;
    // Wine's server wants the display from its start.
    s_display = std::make_unique<XvfbDisplay>();
    ASSERT_TRUE(s_display->Running());
    setenv("WINEPREFIX", FRETLANE_WINMM_PREFIX, 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d", 1);
    // Run from the guest's own /tmp: pages of a program read from the
    // shared folder can come back as zeros.
    const std::string copy = "cp '" FRETLANE_WINMM_ROAD "' " + std::string(kProgram);
    ASSERT_EQ(std::system(copy.c_str()), 0);
    ASSERT_EQ(std::system("wineserver -p"), 0);
    // The first Wine process sets Wine up: given its own time.
    Child warmUp({m_wine, kProgram}, "/tmp/warm-up.log");
    ASSERT_TRUE(warmUp.Started());
    ASSERT_GE(warmUp.Wait(kWineStart), 0) << "Wine did not start";
    s_wineReady = true;
  }
  static void TearDownTestSuite() {
    if (s_wineReady) {
      EXPECT_EQ(std::system("wineserver -k"), 0);
    }
    s_display.reset();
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
  static inline bool s_wineReady = false;
  static inline std::unique_ptr<XvfbDisplay> s_display;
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

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  MidiWorldSession world;
  if (!world.Ready()) {
    std::fprintf(stderr, "%s\n", world.Problem().c_str());
    return 1;
  }
  return RUN_ALL_TESTS();
}
