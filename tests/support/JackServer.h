#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// A private JACK server on the dummy driver, started for the lifetime of
// the object under a name of its own (the same in every run of the same
// program, see JackServer.cpp). The constructor points
// JACK_DEFAULT_SERVER at it, so every JACK client of this process
// connects to it and to nothing else. From then on a segmentation fault
// prints the stack before the process dies, so that the test's log shows
// where it crashed. A server that ends by itself while the tests use it is
// told on stderr at once, with the end of its log, before a client of it
// crashes in libjack.
class JackServer {
 public:
  // `log`, when not empty, is a file that receives the server's messages
  // (each xrun names the clients that had not finished their cycle).
  // `portMax`, when not 0, is the most ports the server takes (its own
  // four among them).
  //
  // How a cycle treats a client that has not finished it. jackd's own
  // default runs the cycle without a late client, and the MIDI another
  // client sent it in that cycle is lost: a test that played a note into
  // such a cycle would wait for it in vain, whatever the program did. A
  // test's server waits for every client instead (jackd's synchronous mode,
  // giving up on a client after FRETLANE_JACK_SLOW_CLIENTS_MS, by default
  // jackd's own 500 ms: a client killed in mid-cycle holds such a server
  // for about ten times that); a benchmark of what a musician's server does
  // asks for jackd's default.
  enum class Cycles { WaitForEveryClient, RunWithoutLateClients };
  explicit JackServer(int periodFrames = 64, int sampleRate = 48000, const std::string& log = "",
                      int portMax = 0, Cycles cycles = Cycles::WaitForEveryClient);
  ~JackServer();
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  bool Running() const { return m_running; }
  // Whether the server is still there: false once it ended, by Stop or by
  // itself.
  bool Alive();
  const std::string& Name() const { return m_name; }
  double PeriodSeconds() const { return double(m_period) / m_rate; }
  // Stops the server (as when it crashes or is shut down under a client).
  void Stop();
  // Starts it again under the same name, as when it is restarted.
  bool Start();
  // Holds the server where it is (SIGSTOP), as a debugger or a stalled
  // machine does, and lets it go on (SIGCONT).
  bool Hold();
  bool LetGo();
  // The last `count` lines of its log (xruns, clients it gave up on), each
  // as "  | line\n", for a failure to show.
  std::string LogTail(std::size_t count) const;

 private:
  // Starts jackd under m_name; true if it ended before it answered.
  bool StartEndedAtOnce();
  // Stops jackd (SIGTERM, SIGKILL if it takes too long); the signal it
  // died of, or 0.
  int End();
  // Waits (on its own thread) for jackd to end, and tells it if nobody
  // stopped it.
  void Reap(pid_t pid);
  std::string LogPath() const;
  // Takes the lock on m_name's lock file, held until UnlockName; false when
  // another process holds it.
  bool LockName();
  void UnlockName();

  std::string m_name;
  int m_period;
  int m_rate;
  std::string m_log;
  int m_portMax;
  Cycles m_cycles;
  pid_t m_pid = -1;
  std::atomic<bool> m_running{false};

  std::thread m_reaper;
  std::mutex m_mutex;
  std::condition_variable m_endedCond;
  bool m_ended = false;  // jackd has ended and been waited for
  int m_status = 0;      // its wait status then
  bool m_stopping = false;
  bool m_diedAlone = false;  // its log is kept
  int m_lock = -1;           // the name's lock file, locked
};

// Holds a server where it is (JackServer::Hold) until let go, or at the
// latest after `bound`, far above any wait of a test's: a program that
// waits for the server fails its test instead of hanging it.
class HeldServer {
 public:
  explicit HeldServer(JackServer& jack, std::chrono::seconds bound = std::chrono::seconds(60));
  // Lets it go, if the bound has not.
  ~HeldServer();
  HeldServer(const HeldServer&) = delete;
  HeldServer& operator=(const HeldServer&) = delete;

  // Whether it is held still: held at first and not let go by the bound.
  bool Held() const { return m_held && !m_letGo.load(); }
  void LetGo();

 private:
  JackServer& m_jack;
  bool m_held = false;
  std::atomic<bool> m_letGo{false};
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_finished = false;
  std::thread m_keeper;
};
