// How the program behaves as a desktop program: keys that close the window,
// one copy at a time (whatever its environment, whatever was left behind,
// whatever another program writes to it), signals that end it, a window
// destroyed from outside, the command line.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AppWindow.h"
#include "JackBackend.h"
#include "Settings.h"
#include "support/Files.h"
#include "support/JackServer.h"
#include "support/MidiPorts.h"
#include "support/OtherClient.h"
#include "support/Spawn.h"
#include "support/WindowHarness.h"

namespace {

JackServer* g_jack = nullptr;  // where the tests run on a JACK server of their own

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

// Whether this program has mounts of its own, which nobody else sees and
// which end with it.
bool g_ownMounts = false;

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

// A start that fails because no file can be opened for the MIDI system: the
// box says so in its own words, and under them what the system said.
TEST(StartThatFails, TheBoxSaysWhatTheSystemSaid) {
  // Every file number below the limit is taken while the engine starts.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  const int lowest = dup(0);
  ASSERT_GE(lowest, 0);
  close(lowest);
  rlimit none = before;
  none.rlim_cur = static_cast<rlim_t>(lowest);
  auto* window = new AppWindow();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  const bool created = window->Create();
  setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_FALSE(created);
  window->Destroy();
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{"Could not initialize RtMidi\n" +
                                                    std::string(std::strerror(EMFILE))});
  // What the JACK client's open was left to do it finishes by itself.
  EXPECT_TRUE(
      WaitFor([] { return JackBackend::ClientsLeftOpen() == 0; }, "the open left behind to end"));
}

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
  EXPECT_NE(run.output.find("FRETLANE_MIDI_SYSTEM=jack"), std::string::npos) << run.output;
}

TEST(CommandLine, OutputThatCannotBeWrittenIsAnError) {
  for (const char* option : {"--version", "--help"}) {
    for (const char* output : {" >/dev/full", " >&-"}) {
      const Ran run = RunProgram(option + std::string(output));
      EXPECT_NE(run.status, 0) << option << output << " said it worked while its output was lost";
    }
  }
}

TEST(CommandLine, AnythingElseIsAnErrorInTheUsualForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"--bogus", "fretlane: unrecognized option '--bogus'\n"},
      {"-x", "fretlane: invalid option -- 'x'\n"},
      {"some-file", "fretlane: extra operand 'some-file'\n"}};
  for (const auto& [arguments, error] : cases) {
    const Ran run = RunProgram(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(run.output, std::string(error) + "Try 'fretlane --help' for more information.\n")
        << arguments;
  }
}

// ---- The real program, as a desktop starts it -------------------------------

// The program run as a child, on this test's display and JACK server, with
// this test's home; `environment` changes what it is started with, as
// env(1) takes it ("NAME=value", or "-u" and a name to unset).
class Program {
 public:
  // What the program's standard input, output and error are: /dev/null,
  // or closed.
  enum class Standard { Null, Closed };

  // `launcher`, when given, starts it (with its arguments), as it starts env.
  explicit Program(std::vector<const char*> environment = {}, Standard standard = Standard::Null,
                   std::vector<const char*> launcher = {}) {
    std::vector<const char*> argv = launcher;
    argv.push_back("env");
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.push_back(FRETLANE_PROGRAM);
    argv.push_back(nullptr);
    m_pid = standard == Standard::Null ? SpawnChild(argv.data(), true)
                                       : SpawnWithoutStandardFiles(argv.data());
  }
  ~Program() {
    if (Running()) {
      kill(m_pid, SIGTERM);
      Wait(10);
    }
  }
  pid_t Pid() const { return m_pid; }
  // Whether the process runs the program itself yet (the launcher has
  // started it: env, or whatever came first, is gone).
  bool Started() const {
    std::error_code error;
    const std::filesystem::path exe =
        std::filesystem::read_symlink("/proc/" + std::to_string(m_pid) + "/exe", error);
    return !error && std::filesystem::equivalent(exe, FRETLANE_PROGRAM, error);
  }
  // The sockets it has open: the first it opens of its own is the
  // display's, as the toolkit starts.
  int Sockets() const {
    int count = 0;
    std::error_code error;
    const std::string fds = "/proc/" + std::to_string(m_pid) + "/fd";
    for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
      std::error_code ignored;
      if (std::filesystem::read_symlink(fd.path(), ignored).string().rfind("socket:", 0) == 0)
        ++count;
    }
    return count;
  }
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
  // Whether it still runs (it is looked at now).
  bool Running() { return m_pid > 0 && Wait(0) == -1; }
  // Waits for the program to end; its exit status, or -1 when it has not
  // ended within `seconds` (none: it is only looked at).
  int Wait(double seconds = kPatience) {
    WaitFor(
        [this] {
          int status = 0;
          if (m_status == -1 && waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = Ended(status);
          return m_status != -1;
        },
        "the program to end", seconds);
    return m_status;
  }
  // Sends `signal` again and again, as fast as it can, until the program
  // has ended; its exit status, or -1 when it has not ended within
  // kPatience. The signals go on while it ends, to the last moment before
  // it is reaped.
  int FloodUntilEnded(int signal) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(kPatience);
    while (m_status == -1 && Clock::now() < deadline) {
      kill(m_pid, signal);  // not reaped yet: the process id is still the program's
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = Ended(status);
    }
    return m_status;
  }

 private:
  // The exit status, or 128 and the signal that ended it, as a shell has it.
  static int Ended(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  pid_t m_pid = -1;
  int m_status = -1;
};

class RunningProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop.Connected());
    // The receiver as the player's earlier choice: no output opens unchosen.
    Settings().Write("OutputPort", receiver.Name());
  }
  // Starts the program and waits until its window shows, its input port
  // listens to the guitar and its output reaches the receiver: a note
  // played before the output is connected would go nowhere.
  void Start(Program& program) {
    ASSERT_TRUE(WaitFor([&] { return desktop.WindowOf(program.Pid()) != 0; },
                        "the program's window to show"));
    ASSERT_TRUE(WaitFor([&] { return GuitarListeners() == 1; }, "the program to hear the guitar"));
    ASSERT_TRUE(WaitFor([&] { return !receiver.Connections().empty(); },
                        "the program to reach the receiver"));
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

// An ordinary window a player keeps beside a game: not a dialog, and the
// desktop may minimise and resize it.
TEST_F(RunningProgramTest, TheWindowIsAnOrdinaryOneThatCanBeMinimisedAndResized) {
  Program program;
  Start(program);
  const unsigned long window = desktop.WindowOf(program.Pid());
  EXPECT_EQ(desktop.AtomNames(window, "_NET_WM_WINDOW_TYPE"),
            std::vector<std::string>{"_NET_WM_WINDOW_TYPE_NORMAL"});
  const long functions = desktop.MotifFunctions(window);
  // With the flag for all of them, the others are the ones taken away.
  const long kAll = 1, kWanted = 2 | 8;  // resize, minimise
  const bool offered = functions == -1 || ((functions & kAll) ? (functions & kWanted) == 0
                                                              : (functions & kWanted) == kWanted);
  EXPECT_TRUE(offered) << "the window forbids minimising or resizing: " << functions;
  EXPECT_FALSE(desktop.FixedSize(window));
}

// A window closed maximised asks the desktop to open it maximised again.
// (Without a window manager nothing maximises it, nor can a test maximise
// it before closing: what it remembers then is shown in the plain tests.)
TEST_F(RunningProgramTest, AWindowClosedMaximisedOpensMaximised) {
  const struct {
    const char* stored;
    std::vector<std::string> state;
  } cases[] = {
      {"40 30 700 560 maximized", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}},
      {"40 30 700 560", {}},
  };
  for (const auto& c : cases) {
    Settings().Write("WindowPlace", c.stored);
    Program program;
    Start(program);
    std::vector<std::string> state =
        desktop.AtomNames(desktop.WindowOf(program.Pid()), "_NET_WM_STATE");
    std::vector<std::string> expected = c.state;
    std::sort(state.begin(), state.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(state, expected) << c.stored;
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
  }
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

// ---- One copy, whatever was left behind or the environment says --------------

std::string UserName() {
  const passwd* user = getpwuid(getuid());
  return user ? user->pw_name : "";
}

std::filesystem::path SettingsFolder() {
  return std::filesystem::path(Settings::FilePath()).parent_path();
}

TEST_F(RunningProgramTest, ALockLeftNamingALiveProcessDoesNotStopTheStart) {
  // What a copy that was killed left, naming a process that lives on (this
  // test): in the runtime folder and beside the settings file.
  const std::string pid = std::to_string(getpid()) + std::string(1, '\0');
  const std::filesystem::path runtime = std::getenv("XDG_RUNTIME_DIR");
  std::filesystem::create_directories(SettingsFolder());
  for (const std::filesystem::path& lock :
       {runtime / ("fretlane-" + UserName() + ".lock"), SettingsFolder() / "Fretlane.lock"}) {
    std::ofstream(lock, std::ios::binary) << pid;
  }
  Program program;
  Start(program);
  EXPECT_TRUE(program.Running());
}

// A read-only settings folder holds no socket: the running copy cannot be
// asked to come to the front, and a second start says why at once, rather
// than wait the 10 s it gives a copy that is still starting and then say
// only that one runs.
TEST_F(RunningProgramTest, ASecondCopyThatCannotReachTheFirstSaysWhyAtOnce) {
  if (!g_ownMounts) GTEST_SKIP() << "this machine does not let the test have mounts of its own";
  const std::string folder = SettingsFolder().string();
  // Read-only for root too: the folder mounted again, read-only, over
  // itself, until the test ends.
  ASSERT_EQ(mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0) << errno;
  struct Unmount {
    std::string folder;
    ~Unmount() { umount2(folder.c_str(), MNT_DETACH); }
  } unmount{folder};
  ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
      << errno;
  Program first;
  Start(first);
  Program second;
  EXPECT_TRUE(WaitFor([&] { return desktop.WindowOf(second.Pid()) != 0; },
                      "the second copy to say why it cannot reach the first", 5));
  EXPECT_TRUE(second.Running()) << "it ended without a word";
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(GuitarListeners(), 1u) << "the guitar is heard by more than one copy";
}

TEST_F(RunningProgramTest, ACopyWithAnotherRuntimeFolderHandsOverToTheFirst) {
  char other[] = "/tmp/fretlane-other-runtime-XXXXXX";
  ASSERT_NE(mkdtemp(other), nullptr);
  const std::string otherRuntime = std::string("XDG_RUNTIME_DIR=") + other;
  const std::vector<const char*> environments[] = {{otherRuntime.c_str()},
                                                   {"-u", "XDG_RUNTIME_DIR"}};
  Program first;
  Start(first);
  for (const auto& environment : environments) {
    SCOPED_TRACE(environment[0]);
    Program second(environment);
    const bool ended = second.Wait() == 0;
    EXPECT_TRUE(ended) << "the second copy did not hand over to the first";
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(GuitarListeners(), 1u) << "the guitar is heard by more than one copy";
  }
  std::filesystem::remove_all(other);
}

// A relative XDG_CONFIG_HOME names no folder of its own: copies started
// from two working folders meet the same lock.
TEST_F(RunningProgramTest, CopiesWithARelativeConfigHomeFromTwoFoldersAreOne) {
  char working[] = "/tmp/fretlane-working-XXXXXX";
  ASSERT_NE(mkdtemp(working), nullptr);
  const std::string first = std::string(working) + "/first";
  const std::string second = std::string(working) + "/second";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  Program running({"-C", first.c_str(), "XDG_CONFIG_HOME=config"});
  Start(running);
  Program other({"-C", second.c_str(), "XDG_CONFIG_HOME=config"});
  EXPECT_EQ(other.Wait(), 0) << "the second copy did not hand over to the first";
  EXPECT_TRUE(running.Running());
  EXPECT_EQ(GuitarListeners(), 1u) << "the guitar is heard by more than one copy";
  EXPECT_FALSE(std::filesystem::exists(first + "/config"));
  EXPECT_FALSE(std::filesystem::exists(second + "/config"));
  std::filesystem::remove_all(working);
}

TEST_F(RunningProgramTest, TwoCopiesStartedAtOnceLeaveOneRunning) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Program a;
    Program b;
    // One of them ends by itself, with status 0 and no message box.
    ASSERT_TRUE(WaitFor([&] { return a.Wait(0) != -1 || b.Wait(0) != -1; },
                        "one copy to hand over to the other"));
    const bool aRuns = a.Running();
    Program& ended = aRuns ? b : a;
    Program& running = aRuns ? a : b;
    EXPECT_EQ(ended.Wait(0), 0);
    ASSERT_TRUE(running.Running());
    Start(running);
    kill(running.Pid(), SIGTERM);
    EXPECT_EQ(running.Wait(), 0);
  }
}

// ---- Started as some launchers start it ------------------------------------------

// With standard input, output and error closed: they are /dev/null before
// anything else is opened, and what the program says on standard error
// lands in none of its files (the lock would be the first it opens).
TEST_F(RunningProgramTest, StartedWithoutStandardFilesItWritesIntoNoFileOfItsOwn) {
  // Empty: what an earlier test left in it is not the program's.
  const std::filesystem::path lock = SettingsFolder() / "Fretlane.lock";
  std::filesystem::remove(lock);
  // A variable that names no MIDI system: a warning on standard error.
  Program program({"FRETLANE_MIDI_SYSTEM=nonsense"}, Program::Standard::Closed);
  Start(program);
  for (int fd = 0; fd <= 2; ++fd) {
    std::error_code error;
    const std::filesystem::path file =
        "/proc/" + std::to_string(program.Pid()) + "/fd/" + std::to_string(fd);
    EXPECT_EQ(std::filesystem::read_symlink(file, error).string(), "/dev/null") << "fd " << fd;
  }
  EXPECT_EQ(FileText(lock), "") << "the warning landed in the lock file";
  kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_EQ(FileText(lock), "");
}

// With a low limit on open files inherited from whoever started it, while
// the system allows more: the libraries never meet it, and the program
// starts as ever.
TEST_F(RunningProgramTest, ALowInheritedLimitOnOpenFilesDoesNotReachTheLibraries) {
  for (const char* limit : {"--nofile=8:", "--nofile=12:", "--nofile=16:", "--nofile=18:",
                            "--nofile=20:", "--nofile=24:", "--nofile=32:"}) {
    SCOPED_TRACE(limit);
    Program program({}, Program::Standard::Null, {"prlimit", limit});
    Start(program);
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
  }
}

// A start that fails (under a hard limit on open files that lets the toolkit
// start but leaves the MIDI system none) shows why in a box: a stop signal
// closes the box as its OK button does, and the program ends with the
// status of a failed start, not of a crash. The limit that does so depends
// on the machine; it is looked for from below, where the toolkit cannot
// start yet, up to where the window comes.
TEST_F(RunningProgramTest, AStopSignalClosesTheBoxOfAStartThatFailed) {
  bool boxed = false, windowed = false;
  for (int limit = 6; limit <= 48 && !boxed && !windowed; ++limit) {
    const std::string nofile = "--nofile=" + std::to_string(limit);
    SCOPED_TRACE(nofile);
    Program program({}, Program::Standard::Null, {"prlimit", nofile.c_str()});
    std::string title;
    EXPECT_TRUE(WaitFor(
        [&] {
          if (!program.Running()) return true;
          const unsigned long window = desktop.WindowOf(program.Pid());
          title = window ? desktop.Title(window) : "";
          return !title.empty();
        },
        "the program to end or show a window"));
    windowed = title.rfind("Fretlane", 0) == 0;
    if (title != "Error") continue;
    boxed = true;
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.Wait(), 255) << "the stop did not close the box, or the program crashed";
  }
  EXPECT_TRUE(boxed) << "no limit had the toolkit start and the MIDI system fail";
}

// ---- A JACK server that does not answer ---------------------------------------------

// A server held before the program starts, or as it starts: the window
// comes up while it is still held (and says so), and a stop signal ends
// the program, with status 0, while the server is held still.
TEST_F(RunningProgramTest, AServerHeldAtTheStartHoldsNeitherTheWindowNorItsEnd) {
  if (!g_jack) GTEST_SKIP() << "a JACK server of the test's own is held";
  enum class When { BeforeTheStart, AtExec, AsTheToolkitStarts, OnceItListens, OnceTheWindowShows };
  const struct {
    const char* name;
    When hold;
    When stop;
  } cases[] = {
      {"held before the start, stopped once the window shows", When::BeforeTheStart,
       When::OnceTheWindowShows},
      // Listening for a second copy, it is about to open its client.
      {"held before the start, stopped while it opens its client", When::BeforeTheStart,
       When::OnceItListens},
      {"held at its start, stopped once the window shows", When::AtExec, When::OnceTheWindowShows},
      {"held as the toolkit starts, stopped once the window shows", When::AsTheToolkitStarts,
       When::OnceTheWindowShows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<HeldServer> held;
    if (c.hold == When::BeforeTheStart) held = std::make_unique<HeldServer>(*g_jack);
    Program program;
    int sockets = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
          if (!program.Started()) return false;
          sockets = program.Sockets();
          return true;
        },
        "the program to start"));
    if (c.hold == When::AtExec) held = std::make_unique<HeldServer>(*g_jack);
    if (c.hold == When::AsTheToolkitStarts) {
      ASSERT_TRUE(WaitFor([&] { return !program.Started() || program.Sockets() > sockets; },
                          "the toolkit to reach for the display"));
    }
    if (c.hold == When::AsTheToolkitStarts) held = std::make_unique<HeldServer>(*g_jack);
    ASSERT_TRUE(held->Held());
    if (c.stop == When::OnceItListens) {
      ASSERT_TRUE(WaitFor(
          [&] {
            return std::filesystem::exists(
                std::filesystem::symlink_status(SettingsFolder() / "Fretlane.socket"));
          },
          "the program to listen for a second copy"));
    }
    if (c.stop == When::OnceTheWindowShows) {
      EXPECT_TRUE(WaitFor([&] { return desktop.WindowOf(program.Pid()) != 0; },
                          "the window to show while the server is held"));
      EXPECT_TRUE(held->Held()) << "the window waited for the held server";
    }
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_TRUE(held->Held()) << "the program waited for the held server to end";
    held.reset();
  }
  // Let go, the server serves the next start as ever.
  Program program;
  Start(program);
}

// ---- Signals ---------------------------------------------------------------------

struct StopSignal {
  const char* name;
  int number;
};

class StopSignalTest : public RunningProgramTest,
                       public ::testing::WithParamInterface<StopSignal> {};

TEST_P(StopSignalTest, ClosesTheWindowAsTheCloseBoxDoes) {
  Program program;
  Start(program);
  const std::filesystem::path socket = SettingsFolder() / "Fretlane.socket";
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(socket)));
  kill(program.Pid(), GetParam().number);
  EXPECT_EQ(program.Wait(), 0) << "the program did not end cleanly";
  EXPECT_EQ(GuitarListeners(), 0u);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socket)))
      << "the program left its socket behind";
  // And the next start is not kept from running.
  Program next;
  Start(next);
}

// However many come, and however late: the program ends as the first one
// asked, with status 0. A few runs, as a late one meets the program at a
// different moment of its end each time.
TEST_P(StopSignalTest, AFloodOfItEndsTheProgramWithStatusZeroEveryTime) {
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Program program;
    Start(program);
    EXPECT_EQ(program.FloodUntilEnded(GetParam().number), 0);
    EXPECT_FALSE(std::filesystem::exists(
        std::filesystem::symlink_status(SettingsFolder() / "Fretlane.socket")))
        << "the program did not finish its way out";
  }
}

// Sent while the libraries start, before there is a window or a loop to
// hear it: the request is kept and followed, and the program ends as the
// close box ends it, not by the system's default.
TEST_P(StopSignalTest, SentAsTheToolkitStartsItEndsTheProgramWithStatusZero) {
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Program program;
    int before = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
          if (!program.Started()) return false;
          before = program.Sockets();
          return true;
        },
        "the program to start", kPatience));
    ASSERT_TRUE(WaitFor([&] { return !program.Started() || program.Sockets() > before; },
                        "the toolkit to reach for the display"));
    kill(program.Pid(), GetParam().number);
    EXPECT_EQ(program.Wait(), 0) << "ended by the signal's default";
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(StopSignal{"SIGTERM", SIGTERM},
                                           StopSignal{"SIGINT", SIGINT},
                                           StopSignal{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Hostile bytes on every socket the program listens on --------------------------

// A socket a process listens on: a Unix socket's path ("@" first when
// abstract), or a TCP port.
struct Listening {
  std::string unixPath;
  int tcpPort = -1;
};

std::vector<std::string> Lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every socket `pid` listens on, from /proc.
std::vector<Listening> ListeningSockets(pid_t pid) {
  std::vector<std::string> inodes;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ignored;
  for (const auto& fd : std::filesystem::directory_iterator(fds, ignored)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), ignored).string();
    if (target.rfind("socket:[", 0) == 0) inodes.push_back(target.substr(8, target.size() - 9));
  }
  auto ours = [&](const std::string& inode) {
    return std::find(inodes.begin(), inodes.end(), inode) != inodes.end();
  };
  std::vector<Listening> found;
  const std::vector<std::string> unixLines = Lines("/proc/net/unix");
  for (std::size_t i = 1; i < unixLines.size(); ++i) {
    // Num RefCount Protocol Flags Type St Inode Path
    std::istringstream fields(unixLines[i]);
    std::string num, refs, protocol, flags, type, state, inode, path;
    fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> path;
    if (flags == "00010000" && ours(inode)) found.push_back({path, -1});
  }
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    const std::vector<std::string> tcpLines = Lines(table);
    for (std::size_t i = 1; i < tcpLines.size(); ++i) {
      // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
      std::istringstream fields(tcpLines[i]);
      std::string sl, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> sl >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode;
      if (state == "0A" && ours(inode))
        found.push_back({"", std::stoi(local.substr(local.find(':') + 1), nullptr, 16)});
    }
  }
  return found;
}

int Connect(const Listening& where) {
  if (where.tcpPort >= 0) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(where.tcpPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      return fd;
    if (fd >= 0) close(fd);
    return -1;
  }
  // Not waiting when its queue is full: such a connection is not made.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, where.unixPath.c_str(), sizeof address.sun_path - 1);
  socklen_t length = sizeof address;
  if (where.unixPath[0] == '@') {  // abstract: no terminating zero
    address.sun_path[0] = '\0';
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + where.unixPath.size());
  }
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

long ResidentKb(pid_t pid) {
  for (const std::string& line : Lines("/proc/" + std::to_string(pid) + "/status")) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST_F(RunningProgramTest, HostileBytesOnItsSocketsLeaveMemoryFlatAndNotesPlaying) {
  Program program;
  Start(program);
  const std::vector<Listening> sockets = ListeningSockets(program.Pid());
  EXPECT_FALSE(sockets.empty()) << "the program listens for a second copy";
  // A message header announcing 256 MB, then more than a reader may want.
  const std::string announce = std::string("\x0A\x00\x00\x00\x10", 5) + "abcdefgh";
  const std::string garbage(64 * 1024, '\xFF');
  const long before = ResidentKb(program.Pid());
  std::vector<int> open;
  for (const Listening& where : sockets) {
    SCOPED_TRACE(where.unixPath.empty() ? std::to_string(where.tcpPort) : where.unixPath);
    for (int i = 0; i < 50; ++i) {
      const int fd = Connect(where);
      if (fd < 0) continue;  // hung up on already: nothing to be fooled by
      (void)!send(fd, announce.data(), announce.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      (void)!send(fd, garbage.data(), garbage.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      open.push_back(fd);  // and kept open
    }
  }
  // Notes still play through it.
  receiver.Clear();
  guitar.NoteOn(1, 69, 100);
  EXPECT_TRUE(WaitFor([&] { return receiver.Count() >= 2; },
                      "a note played after the hostile bytes to arrive"));
  guitar.NoteOff(1, 69);
  // Memory stays flat over the next seconds; a reader that believed the
  // header would be allocating by now.
  long most = before;
  EXPECT_TRUE(HoldsFor(
      [&] {
        most = std::max(most, ResidentKb(program.Pid()));
        return most - before <= 32 * 1024;
      },
      "resident memory within 32 MB of where it was", 3))
      << "resident memory went from " << before << " kB to " << most << " kB";
  EXPECT_TRUE(program.Running());
  for (const int fd : open) close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts: a process with threads cannot leave the
  // machine's mount table.
  g_ownMounts =
      unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  // The programs started here keep their lock and socket in a folder of
  // this test's own.
  char runtime[] = "/tmp/fretlane-runtime-XXXXXX";
  if (mkdtemp(runtime)) setenv("XDG_RUNTIME_DIR", runtime, 1);
  const int status = RunWindowTests(argc, argv, [](JackServer& jack) { g_jack = &jack; });
  std::error_code ignored;
  std::filesystem::remove_all(runtime, ignored);
  return status;
}
