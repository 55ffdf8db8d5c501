// The engine on WinMM between two devices chosen by name, for the road test
// under Wine (tests/midi/winmm/WinMmRoadTest.cpp):
//
//   winmm_road.exe INPUT OUTPUT
//
// Writes the devices it lists ("input: NAME", "output: NAME"), whether each
// of the two opened, the engine clock's step, "ready" once the notes can
// come, and each chord sent; it ends when its standard input ends, writing
// the messages dropped. It ends itself with TerminateProcess: a process
// that loaded Wine's MIDI driver may crash on the way out of main (and now
// and then even so), so the test goes by what it wrote.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>
#include <string>
#include <vector>

#include "Clock.h"
#include "MidiThread.h"
#include "WinMmRules.h"

namespace {

class Report : public IMidiCallback {
 public:
  void OnChordSent(const int frets[kStringCount]) override {
    std::string line = "chord";
    for (int s = 0; s < kStringCount; ++s) line += " " + std::to_string(frets[s]);
    Say(line);
  }
  void OnSendsDropped(std::uint64_t total) override {
    Say("sends dropped " + std::to_string(total));
  }
  void OnMidiNews(const MidiNews&) override { Say("news"); }

  static void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
};

std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return arguments;
  for (int i = 0; i < count; ++i) {
    const std::u16string text(wide[i], wide[i] + wcslen(wide[i]));
    arguments.push_back(Utf8FromUtf16(text.data(), text.size()));
  }
  LocalFree(wide);
  return arguments;
}

// The smallest step seen between two readings of the engine clock.
double ClockStep() {
  double step = 1.0;
  double last = EngineClock();
  for (int i = 0; i < 100000; ++i) {
    const double now = EngineClock();
    if (now > last && now - last < step) step = now - last;
    last = now;
  }
  return step;
}

[[noreturn]] void End(int status) {
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace

int main() {
  const std::vector<std::string> arguments = Arguments();
  if (arguments.size() != 3) {
    Report::Say("usage: winmm_road INPUT OUTPUT");
    End(2);
  }
  Report::Say("clock step " + std::to_string(ClockStep() * 1e6) + " us");
  Report report;
  MidiThread engine(&report);
  if (!engine.InitMidi() || !engine.Start()) {
    Report::Say("no engine");
    End(1);
  }
  MidiSystem& ports = engine.Ports();
  for (const std::string& name : ports.Ports(Direction::Input)) Report::Say("input: " + name);
  for (const std::string& name : ports.Ports(Direction::Output)) Report::Say("output: " + name);
  const bool input = ports.Open(Direction::Input, arguments[1]);
  const bool output = ports.Open(Direction::Output, arguments[2]);
  Report::Say(std::string("opened input: ") + (input ? "yes" : "no"));
  Report::Say(std::string("opened output: ") + (output ? "yes" : "no"));
  Report::Say("ready");
  char line[256];
  while (std::fgets(line, sizeof line, stdin)) {
  }
  engine.Stop();
  Report::Say("dropped " + std::to_string(engine.SendsDropped()));
  End(input && output ? 0 : 1);
}
