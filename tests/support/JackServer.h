#pragma once

#include <sys/types.h>

#include <string>

// A private JACK server on the dummy driver, started for the lifetime of
// the object under a name of its own (the same in every run of the same
// program, see JackServer.cpp). The constructor points
// JACK_DEFAULT_SERVER at it, so every JACK client of this process
// connects to it and to nothing else. From then on a segmentation fault
// prints the stack before the process dies, so that the test's log shows
// where it crashed.
class JackServer {
 public:
  // `log`, when not empty, is a file that receives the server's messages
  // (each xrun names the clients that had not finished their cycle).
  // `portMax`, when not 0, is the most ports the server takes (its own
  // four among them).
  explicit JackServer(int periodFrames = 64, int sampleRate = 48000, const std::string& log = "",
                      int portMax = 0);
  ~JackServer();
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  bool Running() const { return m_running; }
  const std::string& Name() const { return m_name; }
  double PeriodSeconds() const { return double(m_period) / m_rate; }
  // Stops the server (as when it crashes or is shut down under a client).
  void Stop();
  // Starts it again under the same name, as when it is restarted.
  bool Start();

 private:
  // Starts jackd under m_name; true if it ended before it answered.
  bool StartEndedAtOnce();
  // Stops jackd (SIGTERM, SIGKILL if it takes too long); the signal it
  // died of, or 0.
  int End();

  std::string m_name;
  int m_period;
  int m_rate;
  std::string m_log;
  int m_portMax;
  pid_t m_pid = -1;
  bool m_running = false;
};
