// How the program behaves as a desktop program: keys that close the window,
// one copy at a time, a window destroyed from outside, the command line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "AppWindow.h"
#include "support/MidiPorts.h"
#include "support/OtherClient.h"
#include "support/Spawn.h"
#include "support/WindowHarness.h"

namespace {

// Runs `command` through the shell; its standard output and error together,
// and its exit status.
struct Ran {
  std::string output;
  int status = -1;
};
Ran RunProgram(const std::string& arguments) {
  Ran run;
  const std::string command = std::string(FRETLANE_PROGRAM) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool WindowIsGone() { return wxTopLevelWindows.empty(); }

struct Key {
  const char* name;
  int key;
  int modifiers;
};

class CloseKeyTest : public ::testing::TestWithParam<Key> {};

TEST_P(CloseKeyTest, ClosesTheWindowAndStopsTheEngine) {
  TestGuitar guitar;
  TestReceiver receiver;
  AppWindow* window = OpenWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitForConnections(kEngineInput, {"Test Guitar:guitar"}));
  window->Raise();
  auto* entry = FindControl<wxTextCtrl>(window, AppWindow::ID_TUNING_FIRST);
  entry->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return entry->HasFocus(); }, "the focus in the first entry"));
  wxUIActionSimulator keyboard;
  keyboard.Char(GetParam().key, GetParam().modifiers);
  ASSERT_TRUE(WaitFor(WindowIsGone, std::string("the window closed by ") + GetParam().name));
  EXPECT_TRUE(WaitForConnections("Test Guitar:guitar", {})) << "the input port is still open";
}

INSTANTIATE_TEST_SUITE_P(Keys, CloseKeyTest,
                         ::testing::Values(Key{"Escape", WXK_ESCAPE, wxMOD_NONE},
                                           Key{"CtrlQ", 'q', wxMOD_CONTROL}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, VersionPrintsTheVersionAndExits) {
  const Ran run = RunProgram("--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, std::string("Fretlane ") + FRETLANE_VERSION + "\n");
}

TEST(CommandLine, HelpPrintsTheOptionsAndExits) {
  const Ran run = RunProgram("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Usage: fretlane"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("--version"), std::string::npos) << run.output;
}

TEST(CommandLine, AnythingElseIsAnErrorWithTheUsageLine) {
  for (const char* arguments : {"--bogus", "-x", "some-file"}) {
    const Ran run = RunProgram(arguments);
    EXPECT_NE(run.status, 0) << arguments;
    EXPECT_NE(run.output.find("Usage: fretlane"), std::string::npos) << arguments << run.output;
  }
}

// ---- The real program, as a desktop starts it -------------------------------

// The program run as a child, on this test's display and JACK server, with
// this test's home.
class Program {
 public:
  Program() {
    const char* argv[] = {FRETLANE_PROGRAM, nullptr};
    m_pid = SpawnChild(argv, true);
  }
  ~Program() {
    if (Running()) {
      kill(m_pid, SIGTERM);
      Wait(10);
    }
  }
  pid_t Pid() const { return m_pid; }
  // Whether the program's main thread is asleep, and the processor time it
  // has used so far (in clock ticks).
  bool Asleep(long* ticks) const {
    std::ifstream file("/proc/" + std::to_string(m_pid) + "/task/" + std::to_string(m_pid) +
                       "/stat");
    std::string line;
    if (!std::getline(file, line)) return false;
    // After the command name in parentheses: state, then ten more fields,
    // then the user and system times.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string state, skip;
    long user = 0, system = 0;
    fields >> state;
    for (int i = 0; i < 10; ++i) fields >> skip;
    fields >> user >> system;
    *ticks = user + system;
    return state == "S";
  }
  bool Running() const { return m_pid > 0 && m_status == -1; }
  // Waits for the program to end; its exit status, or -1 when it has not
  // ended within `seconds`.
  int Wait(double seconds = kPatience) {
    WaitFor(
        [this] {
          int status = 0;
          if (m_status == -1 && waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          }
          return m_status != -1;
        },
        "the program to end", seconds);
    return m_status;
  }

 private:
  pid_t m_pid = -1;
  int m_status = -1;
};

class RunningProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop.Connected()); }
  // Starts the program and waits until its window shows and its input port
  // listens to the guitar.
  void Start(Program& program) {
    ASSERT_TRUE(WaitFor([&] { return desktop.WindowOf(program.Pid()) != 0; },
                        "the program's window to show"));
    ASSERT_TRUE(WaitFor([&] { return GuitarListeners() == 1; }, "the program to hear the guitar"));
  }
  std::size_t GuitarListeners() const { return JackConnections("Test Guitar:guitar").size(); }

  TestGuitar guitar;
  TestReceiver receiver;
  OtherClient desktop;
};

TEST_F(RunningProgramTest, SecondCopyEndsAtOnceAndTheFirstKeepsItsPorts) {
  Program first;
  Start(first);
  Program second;
  EXPECT_EQ(second.Wait(), 0) << "the second copy did not end by itself";
  EXPECT_EQ(GuitarListeners(), 1u) << "the guitar is heard by more than one copy";
  EXPECT_TRUE(first.Running());
  EXPECT_TRUE(WaitForConnections(kEngineInput, {"Test Guitar:guitar"}));
  EXPECT_TRUE(WaitForConnections(kEngineOutput, {"Test Receiver:receiver"}));
}

TEST_F(RunningProgramTest, WindowDestroyedFromOutsideEndsTheProgram) {
  Program program;
  Start(program);
  // Once the window has settled: X requests still in flight for a window
  // that is gone are errors the toolkit ends the program on (status 1). It
  // has settled when its main thread has slept, using no processor time,
  // for a fifth of a second: a thread that waits for the processor is not
  // asleep.
  using Clock = std::chrono::steady_clock;
  long used = -1;
  Clock::time_point since = Clock::now();
  ASSERT_TRUE(WaitFor(
      [&] {
        long ticks = 0;
        if (!program.Asleep(&ticks) || ticks != used) {
          used = ticks;
          since = Clock::now();
        }
        return Clock::now() - since > std::chrono::milliseconds(200);
      },
      "the program to settle"));
  desktop.Destroy(desktop.WindowOf(program.Pid()));
  EXPECT_EQ(program.Wait(), 0) << "the program outlived its window";
  EXPECT_TRUE(WaitForConnections("Test Guitar:guitar", {}));
}

TEST_F(RunningProgramTest, ClientKilledByTheDesktopEndsTheProgram) {
  Program program;
  Start(program);
  desktop.KillClient(desktop.WindowOf(program.Pid()));
  EXPECT_NE(program.Wait(), -1) << "the program outlived its window";
}

}  // namespace

int main(int argc, char** argv) {
  // The programs started here keep their lock and socket in a folder of
  // this test's own.
  char runtime[] = "/tmp/fretlane-runtime-XXXXXX";
  if (mkdtemp(runtime)) setenv("XDG_RUNTIME_DIR", runtime, 1);
  const int status = RunWindowTests(argc, argv);
  std::error_code ignored;
  std::filesystem::remove_all(runtime, ignored);
  return status;
}
