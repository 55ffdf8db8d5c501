#pragma once

#include <string>

#include "support/JackServer.h"

// What every bench runs on: a private JACK server with the dummy driver at
// this rate, and progress lines on standard error under the bench's name.
inline constexpr int kBenchSampleRate = 48000;

// A musician's server: jackd's default, which runs a cycle without a client
// that is late, unlike the tests' servers. `log` takes the server's output.
class MusiciansServer : public JackServer {
 public:
  explicit MusiciansServer(int periodFrames, const std::string& log = "")
      : JackServer(periodFrames, kBenchSampleRate, log, 0, Cycles::RunWithoutLateClients),
        m_period(periodFrames) {}
  int PeriodFrames() const { return m_period; }

 private:
  int m_period;
};

// The name progress lines start with ("engine_bench: ...").
void SetBenchName(const char* name);
// One progress line on standard error.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether the server runs; says so when it does not.
bool ServerStarted(const MusiciansServer& server);
