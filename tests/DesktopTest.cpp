// How the program behaves as a desktop program: keys that close the window
// and the command line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <string>

#include "AppWindow.h"
#include "support/MidiPorts.h"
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
  ASSERT_FALSE(JackConnections(kEngineInput).empty());
  window->Raise();
  FindControl<wxTextCtrl>(window, AppWindow::ID_TUNING_FIRST)->SetFocus();
  Pump(0.1);
  wxUIActionSimulator keyboard;
  keyboard.Char(GetParam().key, GetParam().modifiers);
  ASSERT_TRUE(PumpUntil(WindowIsGone, 5)) << GetParam().name << " left the window open";
  EXPECT_TRUE(JackConnections("Test Guitar:guitar").empty()) << "the input port is still open";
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

}  // namespace

int main(int argc, char** argv) { return RunWindowTests(argc, argv); }
