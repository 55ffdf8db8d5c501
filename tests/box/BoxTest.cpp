// fretlaned itself, between real ports: it plays through from its settings
// file, waits for ports that come later, reconnects a receiver that quits
// and comes back and says so, ends with 0 on a stop signal, and refuses to
// run beside another copy on the same settings file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Adapter.h"
#include "MidiSystemChoice.h"
#include "Settings.h"
#include "SettingsLockPosix.h"
#include "support/Files.h"
#include "support/MidiPorts.h"
#include "support/MidiWorld.h"
#include "support/Spawn.h"
#include "support/Wait.h"

namespace {

// One session at a time, made and dropped by the fixture's suite functions. BoxStopTest inherits
// those, so its suite makes a session of its own after the other has let go.
std::unique_ptr<MidiWorldSession> g_world;

// A client name of this test program's own: in a world whose server the
// test programs share (PipeWire's), two running at once must not take each
// other's guitar.
std::string Client(const char* role) {
  // For process 1234 the role "Guitar" gives "Box Guitar 1234". The spaces are why RunToEnd has to
  // quote its arguments.
  return std::string("Box ") + role + " " + std::to_string(getpid());
}

// Turns an expected message into the same text form that Received returns, so that whole lists can
// be compared.
std::string HexOf(const AdapterMessage& message) {
  return Hex(std::vector<unsigned char>(message.begin(), message.end()));
}

// How many times `part` is in `text`.
int Count(const std::string& text, const std::string& part) {
  // Matches do not overlap, because the search goes on after the end of the last one: "aa" is in
  // "aaaa" twice. `part` must not be empty, or the search would stay in one place for good.
  int count = 0;
  for (std::string::size_type at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size()))
    ++count;
  return count;
}

// A folder of the test's own, with the settings file's path in it.
class Folder {
 public:
  Folder() {
    // Counts the folders of the whole process, so that with the process id each Folder gets a path
    // of its own.
    static int made = 0;
    m_path = std::filesystem::temp_directory_path() /
             ("box-test-" + std::to_string(getpid()) + "-" + std::to_string(++made));
    // An earlier process with the same id may have left a folder here, and its settings would leak
    // into this test.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~Folder() { std::filesystem::remove_all(m_path); }
  // Gives the path only. The constructor makes the folder but not the file, so a test starts
  // without settings until something writes them.
  std::string Config() const { return (m_path / "Fretlane.conf").string(); }
  std::string Log(const char* name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

// The program run to its end: what it wrote (output and error together)
// and its exit status.
struct Ran {
  std::string output;
  // Stays -1 when the command could not be started, and is -1 too when it did not end by exiting.
  int status = -1;
};
// Blocks until the program ends, with no time limit, so it suits only runs that end by themselves.
// `prefix` goes before the program unquoted and must bring its own trailing space.
Ran RunToEnd(const std::vector<std::string>& arguments, const std::string& prefix = "") {
  std::string command = prefix + FRETLANE_BOX_PROGRAM;
  for (const std::string& argument : arguments) {
    std::string quoted = "'";
    // Inside single quotes the shell takes all but the quote itself literally, so a quote closes
    // the string, adds an escaped one and opens it again: it's becomes 'it'\''s'.
    for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += " " + quoted + "'";
  }
  Ran run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  // Comes after reading to the end of the output, so the program is not cut off while it still
  // writes. pclose waits for the shell and returns a wait status, which has to be taken apart
  // before use.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// fretlaned running, its log (standard error) in a file.
class RunningBox {
 public:
  // Returns without waiting for the program to be ready, so tests wait for a log line or a
  // connection before they play.
  RunningBox(const std::string& config, std::string log) : m_log(std::move(log)) {
    const char* argv[] = {FRETLANE_BOX_PROGRAM, "--config", config.c_str(), nullptr};
    m_pid = SpawnChild(argv, true, -1, m_log.c_str());
  }
  // Cleans up when a test leaves early by a failed ASSERT. Once Stop has collected the process its
  // id may belong to another one, so m_ended keeps the signal from being sent then.
  ~RunningBox() {
    if (m_pid > 0 && !m_ended) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  // A copy would own the same process, and both destructors would kill and collect it.
  RunningBox(const RunningBox&) = delete;
  RunningBox& operator=(const RunningBox&) = delete;

  pid_t Pid() const { return m_pid; }
  // Read from the file at each call, so WaitForLine sees lines as they arrive. It counts from the
  // start of the log, so a line written before the call counts too.
  std::string Log() const { return FileText(m_log); }
  ::testing::AssertionResult WaitForLine(const std::string& part, int times = 1) const {
    ::testing::AssertionResult result =
        WaitFor([&] { return Count(Log(), part) >= times; }, "the log saying \"" + part + "\"");
    if (!result) result << "\n  the log:\n" << Log();
    return result;
  }
  // Sends `signal` and waits for the end: the exit status, or -1 when it
  // ended otherwise.
  int Stop(int signal) {
    kill(m_pid, signal);
    int status = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
          // Asks without blocking, so that WaitFor can give up on a program that ignores the
          // signal; the destructor then kills it.
          if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
          m_ended = true;
          return true;
        },
        "fretlaned ended"));
    // A program that the signal itself killed did not exit and gives -1, so a 0 shows that it
    // caught the signal and ended in its own way.
    return m_ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::string m_log;
  pid_t m_pid = -1;
  bool m_ended = false;
};

// fretlaned --learn, typed at through a pipe, what it prints (output and
// error) in a file.
class LearningTerminal {
 public:
  LearningTerminal(const std::string& config, std::string output) : m_output(std::move(output)) {
    int typed[2];
    // The child must not keep the writing end of its own input, or it would see no end of input
    // when the test closes its end. Close-on-exec takes care of both descriptors, while the copies
    // made by dup2 stay open.
    if (pipe2(typed, O_CLOEXEC) != 0) return;
    // Taken before the fork, for the child to compare with.
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The parent may have died before prctl took effect, and then no signal would come. A
      // changed parent id shows that case.
      if (getppid() != parent) _exit(127);
      const int out = open(m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(typed[0], STDIN_FILENO);
      // Output and error share one open file and so one position: neither overwrites the other.
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      execl(FRETLANE_BOX_PROGRAM, FRETLANE_BOX_PROGRAM, "--config", config.c_str(), "--learn",
            static_cast<char*>(nullptr));
      // Reached only if execl failed. _exit leaves out the exit handlers and buffered output
      // copied from the test program.
      _exit(127);
    }
    // Only the child reads from the pipe. The writing end stays open until the destructor, so the
    // program sees no end of input while it is learning.
    close(typed[0]);
    m_typed = typed[1];
  }
  ~LearningTerminal() {
    if (m_typed >= 0) close(m_typed);
    if (m_pid > 0 && !m_ended) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  LearningTerminal(const LearningTerminal&) = delete;
  LearningTerminal& operator=(const LearningTerminal&) = delete;

  // Adds the line end itself, so typing "" is pressing Enter alone.
  void Type(const std::string& line) {
    const std::string bytes = line + "\n";
    ASSERT_EQ(write(m_typed, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string Output() const { return FileText(m_output); }
  ::testing::AssertionResult WaitForLine(const std::string& part) const {
    ::testing::AssertionResult result =
        WaitFor([&] { return Output().find(part) != std::string::npos; },
                "the terminal showing \"" + part + "\"");
    if (!result) result << "\n  it shows:\n" << Output();
    return result;
  }
  // Ctrl+C: SIGINT to it alone (the terminal's process group would have
  // it too).
  void Interrupt() { kill(m_pid, SIGINT); }
  // Waits for the end: the exit status, or -1.
  int Status() {
    int status = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
          // Collects the process without blocking and remembers it, so that the destructor does
          // not signal an id that is no longer this child's.
          if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
          m_ended = true;
          return true;
        },
        "fretlaned --learn ended"));
    return m_ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::string m_output;
  pid_t m_pid = -1;
  int m_typed = -1;
  bool m_ended = false;
};

// The open strings of drop D, low to high, on channels 6 (string 6) to 1.
const struct {
  // MIDI note numbers. Only string 6 differs from standard tuning: 38 in place of 40, two
  // semitones lower, which the program calls d1 in place of e1.
  int channel, note;
} kDropD[] = {{6, 38}, {5, 45}, {4, 50}, {3, 55}, {2, 59}, {1, 64}};

// String 1 is played last, so a test that waits for its line has the whole set played by then.
void PlayDropD(TestGuitar& guitar) {
  for (const auto& string : kDropD) guitar.NoteOn(string.channel, string.note, 100);
}

// What the store holds under `key`, or "(none)".
std::string Stored(const std::string& config, const std::string& key) {
  // Opened anew at each call, because the value wanted is the one another process has put in the
  // file.
  Settings settings(config);
  std::string value = "(none)";
  settings.Read(key, &value);
  return value;
}

class BoxTest : public ::testing::Test {
 protected:
  // Static, so it runs once for a suite and not for each test.
  static void SetUpTestSuite() { g_world = std::make_unique<MidiWorldSession>(); }
  static void TearDownTestSuite() { g_world.reset(); }
  void SetUp() override {
    // Skipping here keeps the test body from running at all, so a machine without a usable MIDI
    // system reports skips, not failures.
    if (!g_world->Ready()) GTEST_SKIP() << g_world->Problem();
  }
  // Chooses the ports as a player does from a terminal.
  void Choose(const std::string& input, const std::string& output) {
    // To be called before a RunningBox is started: a running copy takes up a choice made this way
    // only at its next start. The ASSERT below leaves this function alone; the calling test goes
    // on.
    const Ran chose =
        RunToEnd({"--config", m_folder.Config(), "--input", input, "--output", output});
    ASSERT_EQ(chose.status, 0) << chose.output;
  }

  // Outlives the locals of the test body, so the programs started there have been stopped before
  // their folder is removed.
  Folder m_folder;
};

TEST_F(BoxTest, PlaysThroughFromTheSettingsFile) {
  TestGuitar guitar(Client("Guitar"));
  TestReceiver receiver(Client("Receiver"));
  {
    // The tuning and the filters, as the window keeps them.
    Settings settings(m_folder.Config());
    // Tunings are counted from 0, so this is string 1. d3 is note 62, two semitones below the
    // standard 64.
    ASSERT_TRUE(settings.Write("Tuning0", "d3"));
    // Lies between the two velocities played below: 100 is held back and 120 gets through.
    ASSERT_TRUE(settings.Write("MinVelocityFilter", 110L));
    ASSERT_TRUE(settings.Write("GhostNoteFilter", 20L));
  }
  // The braces above close the test's own Settings before another process opens the same file.
  Choose(guitar.Name(), receiver.Name());
  RunningBox box(m_folder.Config(), m_folder.Log("log"));
  ASSERT_GT(box.Pid(), 0);
  ASSERT_TRUE(box.WaitForLine("Connected the input to '" + guitar.Name() + "'"));
  ASSERT_TRUE(box.WaitForLine("Connected the output to '" + receiver.Name() + "'"));
  // The log tells the program's side; this waits until the two test ports see their connections
  // too, so that the first note is not lost.
  ASSERT_TRUE(WaitForPeersConnected(guitar, receiver));
  // Not above the minimum velocity: string 2 is only set open, not struck.
  // Above it: string 1 at fret 7 of d3 is note 71 in standard tuning.
  guitar.NoteOn(2, 64, 100);
  guitar.NoteOn(1, 69, 120);
  // Messages count strings from 0. String 2 gets its open note 59 and no strike, although 64 was
  // played. On string 1, 69 is 7 above 62, so 64 + 7 = 71 goes out, and the fret comes before its
  // strike.
  EXPECT_EQ(Received(receiver, 3, 0.3),
            (std::vector<std::string>{HexOf(FretMessage(1, 59)), HexOf(FretMessage(0, 71)),
                                      HexOf(StrikeMessage(0))}));
  EXPECT_EQ(box.Stop(SIGTERM), 0);
  EXPECT_TRUE(WaitFor([&] { return guitar.Connections().empty(); }, "the input port closed"));
}

TEST_F(BoxTest, WaitsForPortsThatComeLaterAndConnectsThem) {
  // Kept outside the block, because the ports that bore these names are gone at its end.
  std::string guitarName, receiverName;
  {
    // Known once, unplugged since.
    TestGuitar guitar(Client("Late Guitar"));
    TestReceiver receiver(Client("Late Receiver"));
    guitarName = guitar.Name();
    receiverName = receiver.Name();
  }
  // Both ports are absent at this point, and the choice must be accepted all the same: Choose
  // expects status 0.
  Choose(guitarName, receiverName);
  RunningBox box(m_folder.Config(), m_folder.Log("log"));
  // The input reads the first port meanwhile, where there is one (the
  // sequencer's Midi Through), as the window's does.
  ASSERT_TRUE(box.WaitForLine("Output port '" + receiverName + "' is gone; waiting for it"));
  TestReceiver receiver(Client("Late Receiver"));
  TestGuitar guitar(Client("Late Guitar"));
  // Leaves out the verb, so it fits "Connected" as well as "Reconnected": the program may have
  // been reading another input until now.
  ASSERT_TRUE(box.WaitForLine("the input to '" + guitar.Name() + "'"));
  ASSERT_TRUE(box.WaitForLine("Connected the output to '" + receiver.Name() + "'"));
  ASSERT_TRUE(WaitForPeersConnected(guitar, receiver));
  guitar.NoteOn(1, 69, 100);
  // No tuning was stored here, so the standard one holds: note 69 passes unchanged as fret 5 over
  // 64, and velocity 100 is enough for a strike.
  EXPECT_EQ(Received(receiver, 2, 0.2),
            (std::vector<std::string>{HexOf(FretMessage(0, 69)), HexOf(StrikeMessage(0))}));
  EXPECT_EQ(box.Stop(SIGTERM), 0);
}

TEST_F(BoxTest, AReceiverThatQuitsAndComesBackIsReconnected) {
  TestGuitar guitar(Client("Guitar"));
  // Held by pointer so that the port can be closed and opened again in the middle of the test.
  auto receiver = std::make_unique<TestReceiver>(Client("Receiver"));
  const std::string receiverName = receiver->Name();
  Choose(guitar.Name(), receiverName);
  RunningBox box(m_folder.Config(), m_folder.Log("log"));
  ASSERT_TRUE(box.WaitForLine("Connected the output to '" + receiverName + "'"));
  receiver.reset();
  ASSERT_TRUE(box.WaitForLine("Output port '" + receiverName + "' is gone; waiting for it"));
  receiver = std::make_unique<TestReceiver>(Client("Receiver"));
  // The search minds capitals: the earlier "Connected the output" cannot satisfy this wait, nor
  // would this line satisfy that one.
  ASSERT_TRUE(box.WaitForLine("Reconnected the output to '" + receiver->Name() + "'"));
  ASSERT_TRUE(WaitForPeersConnected(guitar, *receiver));
  guitar.NoteOn(1, 69, 100);
  EXPECT_EQ(Received(*receiver, 2, 0.2),
            (std::vector<std::string>{HexOf(FretMessage(0, 69)), HexOf(StrikeMessage(0))}));
  // Each change told once.
  const std::string log = box.Log();
  // WaitForLine is content with one or more, so the exact number is checked apart, after notes
  // have gone through the new connection.
  EXPECT_EQ(Count(log, "is gone; waiting for it"), 1) << log;
  EXPECT_EQ(Count(log, "Reconnected"), 1) << log;
  EXPECT_EQ(box.Stop(SIGTERM), 0);
}

TEST_F(BoxTest, NothingChosenSendsNothingAndSaysSoOnce) {
  TestGuitar guitar(Client("Guitar"));
  TestReceiver receiver(Client("Receiver"));
  RunningBox box(m_folder.Config(), m_folder.Log("log"));
  ASSERT_TRUE(box.WaitForLine("No output port chosen; nothing is sent. See fretlaned --list"));
  // The first input is read, as in the window; nothing goes anywhere.
  ASSERT_TRUE(box.WaitForLine("Connected the input to '"));
  guitar.NoteOn(1, 69, 100);
  // Silence cannot be waited for, so the condition has to hold over a stretch of time after the
  // note.
  EXPECT_TRUE(HoldsFor([&] { return receiver.Count() == 0; }, "nothing sent", 0.5));
  EXPECT_TRUE(receiver.Connections().empty());
  EXPECT_EQ(Count(box.Log(), "No output port chosen"), 1) << box.Log();
  EXPECT_EQ(box.Stop(SIGTERM), 0);
}

struct StopCase {
  const char* name;
  // The number goes to Stop, while the name above ends up in the test's name and in failure
  // messages, where "Term" prints as SIGTerm.
  int signal;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << "SIG" << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one from BoxTest.
class BoxStopTest : public BoxTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(BoxStopTest, EndsWithZeroAndClosesItsPorts) {
  TestGuitar guitar(Client("Guitar"));
  TestReceiver receiver(Client("Receiver"));
  Choose(guitar.Name(), receiver.Name());
  RunningBox box(m_folder.Config(), m_folder.Log("log"));
  ASSERT_TRUE(WaitForPeersConnected(guitar, receiver));
  EXPECT_EQ(box.Stop(GetParam().signal), 0) << box.Log();
  // No waiting is needed: Stop has collected the process by now, so its ports should have gone
  // with it.
  EXPECT_TRUE(guitar.Connections().empty());
  EXPECT_TRUE(receiver.Connections().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, BoxStopTest,
                         ::testing::Values(StopCase{"Term", SIGTERM}, StopCase{"Int", SIGINT},
                                           StopCase{"Hup", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoxTest, ASecondCopyOnTheSameFileRefusesSayingWhoHoldsIt) {
  RunningBox box(m_folder.Config(), m_folder.Log("log"));
  // The second copy must find the first one up, not race it for the lock.
  ASSERT_TRUE(box.WaitForLine(" started on "));
  const Ran second = RunToEnd({"--config", m_folder.Config()});
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.output.find("fretlaned (process " + std::to_string(box.Pid()) +
                               ") already plays from " + m_folder.Config()),
            std::string::npos)
      << second.output;
  EXPECT_EQ(box.Stop(SIGTERM), 0);
}

TEST_F(BoxTest, TheWindowsLockOnTheSameFileKeepsItOut) {
  // As the window takes it, for its file in the same folder.
  std::string folder, name;
  // Only the folder is used from here; the lock's file name is given outright on the next line.
  SettingsLock::PlaceFor(m_folder.Config(), &folder, &name);
  SettingsLock window(folder, "Fretlane.lock");
  ASSERT_EQ(window.TryLock(), SettingsLock::State::Held);
  const Ran box = RunToEnd({"--config", m_folder.Config()});
  EXPECT_EQ(box.status, 1);
  // The lock is held by this test program, so the refusal must name its process id and not one of
  // fretlaned.
  EXPECT_NE(box.output.find("(process " + std::to_string(getpid()) + ") already plays from"),
            std::string::npos)
      << box.output;
}

TEST_F(BoxTest, AnEditOfTheSettingsFileIsToldWhenItHappensOnce) {
  TestGuitar guitar(Client("Guitar"));
  TestReceiver receiver(Client("Receiver"));
  Choose(guitar.Name(), receiver.Name());
  RunningBox box(m_folder.Config(), m_folder.Log("log"));
  ASSERT_TRUE(WaitForPeersConnected(guitar, receiver));
  // Kept apart from the file's name so that the same words can be counted further down.
  const char kEdited[] = "edited outside fretlaned: its edits are kept for the next start";
  // By hand, in place, as an editor may write it.
  WriteFile(m_folder.Config(), FileText(m_folder.Config()) + "Tuning5=d1\n");
  ASSERT_TRUE(box.WaitForLine(m_folder.Config() + " " + kEdited));
  // Edited again before the program saved anything: nothing new to tell.
  WriteFile(m_folder.Config(), FileText(m_folder.Config()) + "Tuning4=a1\n");
  // The choice of a port from a terminal is an edit too, and it waits for
  // the next start as the window's edits do.
  const Ran chose = RunToEnd({"--config", m_folder.Config(), "--output", receiver.Name()});
  EXPECT_NE(chose.output.find("takes it up at its next start"), std::string::npos) << chose.output;
  // Three edits were made, two by hand and one by the program run from a terminal, yet the log may
  // tell of them only once.
  EXPECT_TRUE(HoldsFor([&] { return Count(box.Log(), kEdited) == 1; }, "told once", 0.3))
      << box.Log();
  EXPECT_EQ(box.Stop(SIGTERM), 0);
}

TEST_F(BoxTest, AnotherUsersLockFileIsNotPassedBy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  if (std::system("setpriv --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs setpriv, to be another user";
  {
    // The service's, made and let go.
    std::string folder, name;
    // The block lets go of the lock before the runs below, so what stops them can only be whose
    // file it is, not a lock still held.
    SettingsLock::PlaceFor(m_folder.Config(), &folder, &name);
    SettingsLock service(folder, name);
    ASSERT_EQ(service.TryLock(), SettingsLock::State::Held);
  }
  // Both options must meet the lock. --input needs a port name after it and --learn stands alone.
  for (const char* option : {"--input", "--learn"}) {
    std::vector<std::string> arguments = {"--config", m_folder.Config(), option};
    if (std::string(option) == "--input") arguments.push_back("Guitar:out");
    // Clearing the groups matters as much as the user id: root's supplementary groups could
    // otherwise still open the file.
    const Ran run = RunToEnd(arguments, "setpriv --reuid=65534 --regid=65534 --clear-groups ");
    EXPECT_EQ(run.status, 1) << option;
    EXPECT_NE(run.output.find("Permission denied): run it as the user that owns"),
              std::string::npos)
        << run.output;
  }
}

TEST_F(BoxTest, ListsThePortsByDirection) {
  TestGuitar guitar(Client("Guitar"));
  TestReceiver receiver(Client("Receiver"));
  const Ran list = RunToEnd({"--config", m_folder.Config(), "--list"});
  ASSERT_EQ(list.status, 0) << list.output;
  // The places of the two headings split the list, inputs first, and each port must lie in its
  // part. The guitar sends, so for the program it is an input.
  const auto inputs = list.output.find("Input ports (--input):\n");
  const auto outputs = list.output.find("Output ports (--output):\n");
  ASSERT_NE(inputs, std::string::npos) << list.output;
  ASSERT_NE(outputs, std::string::npos) << list.output;
  // The line ends on both sides make this match a whole line, not a name that is part of a longer
  // one.
  const auto guitarAt = list.output.find("\n" + guitar.Name() + "\n");
  const auto receiverAt = list.output.find("\n" + receiver.Name() + "\n");
  // A port not found gives npos, the largest value. That fails "guitarAt < outputs" by itself but
  // would pass "receiverAt > outputs", hence the extra check for the receiver.
  EXPECT_TRUE(guitarAt > inputs && guitarAt < outputs) << list.output;
  EXPECT_TRUE(receiverAt != std::string::npos && receiverAt > outputs) << list.output;
}

TEST_F(BoxTest, TheChoiceIsStoredAsTheWindowStoresIt) {
  TestReceiver receiver(Client("Receiver"));
  const Ran chose = RunToEnd({"--config", m_folder.Config(), "--output", receiver.Name()});
  ASSERT_EQ(chose.status, 0) << chose.output;
  Settings settings(m_folder.Config());
  std::string stored;
  // The choice is stored twice: under the automatic system and under the one really in use.
  EXPECT_TRUE(settings.Read(PortKey(MidiSystemKind::Auto, Direction::Output), &stored));
  EXPECT_EQ(stored, receiver.Name());
  const MidiSystemKind system =
      CurrentMidiWorld() == MidiWorld::Alsa ? MidiSystemKind::Alsa : MidiSystemKind::Jack;
  // Without this the name from the first read could pass for the result of the second.
  stored.clear();
  EXPECT_TRUE(settings.Read(PortKey(system, Direction::Output), &stored));
  EXPECT_EQ(stored, receiver.Name());
  // Only the output was chosen, so no input may have been stored along with it.
  EXPECT_FALSE(settings.Read(PortKey(system, Direction::Input), &stored));
}

TEST_F(BoxTest, LearnsTheGuitarFromATerminalSendingNothing) {
  TestGuitar guitar(Client("Guitar"));
  TestReceiver receiver(Client("Receiver"));
  Choose(guitar.Name(), receiver.Name());
  LearningTerminal terminal(m_folder.Config(), m_folder.Log("terminal"));
  ASSERT_TRUE(terminal.WaitForLine("Play each open string once"));
  ASSERT_TRUE(terminal.WaitForLine("Connected the input to '" + guitar.Name() + "'"));
  ASSERT_TRUE(WaitFor([&] { return !guitar.Connections().empty(); }, "the guitar connected"));
  // Note 41 is 3 frets above the open 38 that PlayDropD plays next. String 6 must come out as d1,
  // so the first note heard must not settle it.
  guitar.NoteOn(6, 41, 100);  // string 6 fretted by mistake first
  PlayDropD(guitar);
  // Each string as it is heard.
  ASSERT_TRUE(terminal.WaitForLine("String 6: channel 6, d1"));
  ASSERT_TRUE(terminal.WaitForLine("String 1: channel 1, e3"));
  // Enter alone ends the learning and keeps the result.
  terminal.Type("");
  EXPECT_EQ(terminal.Status(), 0) << terminal.Output();
  EXPECT_NE(terminal.Output().find("Done: the channels and the tuning learned are kept."),
            std::string::npos)
      << terminal.Output();
  // Tuning5 is string 6, counted from 0, the one string that drop D changes.
  EXPECT_EQ(Stored(m_folder.Config(), "Tuning5"), "d1");
  EXPECT_EQ(receiver.Count(), 0u) << "nothing is sent while learning";
}

TEST_F(BoxTest, CtrlCWhileLearningChangesNothing) {
  TestGuitar guitar(Client("Guitar"));
  TestReceiver receiver(Client("Receiver"));
  Choose(guitar.Name(), receiver.Name());
  LearningTerminal terminal(m_folder.Config(), m_folder.Log("terminal"));
  ASSERT_TRUE(terminal.WaitForLine("Play each open string once"));
  ASSERT_TRUE(WaitFor([&] { return !guitar.Connections().empty(); }, "the guitar connected"));
  PlayDropD(guitar);
  // The six strings are set as soon as they are heard, as in the window.
  ASSERT_TRUE(terminal.WaitForLine("String 1: channel 1, e3"));
  // Makes sure there is something to undo: the new tuning is already in the file when Ctrl+C
  // comes.
  ASSERT_TRUE(WaitFor([&] { return Stored(m_folder.Config(), "Tuning5") == "d1"; },
                      "the tuning set while learning"));
  terminal.Interrupt();
  // 130 is 128 + 2, the shell's number for an end by SIGINT. The program has to exit with it by
  // itself, since Status gives -1 for a process killed by the signal.
  EXPECT_EQ(terminal.Status(), 130) << terminal.Output();
  EXPECT_NE(terminal.Output().find("Cancelled: nothing changed."), std::string::npos)
      << terminal.Output();
  const std::string tuning = Stored(m_folder.Config(), "Tuning5");
  // A key that is absent and the standard e1 both mean the tuning from before.
  EXPECT_TRUE(tuning == "(none)" || tuning == "e1") << tuning;
  EXPECT_EQ(receiver.Count(), 0u);
}

TEST_F(BoxTest, LearnsThroughTheRunningCopyWhichPlaysOnAfter) {
  TestGuitar guitar(Client("Guitar"));
  TestReceiver receiver(Client("Receiver"));
  Choose(guitar.Name(), receiver.Name());
  RunningBox box(m_folder.Config(), m_folder.Log("log"));
  ASSERT_TRUE(WaitForPeersConnected(guitar, receiver));
  {
    LearningTerminal terminal(m_folder.Config(), m_folder.Log("terminal"));
    ASSERT_TRUE(terminal.WaitForLine("Play each open string once"));
    // Shows that the running copy does the learning, not a second one beside it.
    ASSERT_TRUE(box.WaitForLine("Learning the guitar from a terminal"));
    PlayDropD(guitar);
    ASSERT_TRUE(terminal.WaitForLine("String 6: channel 6, d1"));
    ASSERT_TRUE(terminal.WaitForLine("String 1: channel 1, e3"));
    terminal.Type("");
    EXPECT_EQ(terminal.Status(), 0) << terminal.Output();
  }
  ASSERT_TRUE(box.WaitForLine("Learning from a terminal: Done"));
  EXPECT_EQ(receiver.Count(), 0u) << "nothing is sent while learning";
  EXPECT_EQ(Stored(m_folder.Config(), "Tuning5"), "d1");
  // Playing again, in the tuning learned: string 6 open.
  guitar.NoteOn(6, 38, 100);
  // Note 38 is the open string in the learned d1, so it goes out as the standard open note 40, on
  // string index 5.
  EXPECT_EQ(Received(receiver, 2, 0.2),
            (std::vector<std::string>{HexOf(FretMessage(5, 40)), HexOf(StrikeMessage(5))}));
  EXPECT_EQ(box.Stop(SIGTERM), 0);
}

TEST_F(BoxTest, ATerminalGoneWhileLearningThroughTheRunningCopyChangesNothing) {
  TestGuitar guitar(Client("Guitar"));
  TestReceiver receiver(Client("Receiver"));
  Choose(guitar.Name(), receiver.Name());
  RunningBox box(m_folder.Config(), m_folder.Log("log"));
  ASSERT_TRUE(WaitForPeersConnected(guitar, receiver));
  {
    LearningTerminal terminal(m_folder.Config(), m_folder.Log("terminal"));
    ASSERT_TRUE(terminal.WaitForLine("Play each open string once"));
    PlayDropD(guitar);
    ASSERT_TRUE(terminal.WaitForLine("String 1: channel 1, e3"));
    // Comes after all six strings have been heard, the moment when there is most to take back.
    terminal.Interrupt();
    EXPECT_EQ(terminal.Status(), 130) << terminal.Output();
  }
  ASSERT_TRUE(box.WaitForLine("Learning from a terminal: nothing changed"));
  const std::string tuning = Stored(m_folder.Config(), "Tuning5");
  EXPECT_TRUE(tuning == "(none)" || tuning == "e1") << tuning;
  // Playing again, as before: string 6 open is e1.
  guitar.NoteOn(6, 40, 100);
  // With e1 restored, note 40 is the open string and goes out as 40. Had d1 stayed, it would be
  // fret 2 and go out as 42.
  EXPECT_EQ(Received(receiver, 2, 0.2),
            (std::vector<std::string>{HexOf(FretMessage(5, 40)), HexOf(StrikeMessage(5))}));
  EXPECT_EQ(box.Stop(SIGTERM), 0);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
