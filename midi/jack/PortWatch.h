#pragma once

#include <jack/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PortStorm.h"

// Word of other programs' ports coming and going, for a client that does
// not ask the server for it itself. jackd sends every notice of a port
// made or removed to every client that asks for them, and libjack's
// thread takes each one: another program making and removing ports without
// end would cost that much for as long as it goes on. The notices come to
// a second client of ours instead, with no ports: while they come far
// faster than anyone plugs things in (PortStorm), that client is closed
// and the lists are looked at a few times a second, through the client
// that holds the lists (`lists`); it opens again once they held still.
// Every hook runs on one of the watch's own threads.
class PortWatch {
 public:
  struct Hooks {
    // A port of that name was made or removed (on libjack's thread).
    std::function<void(const char* name, bool registered)> registered;
    // A storm began: no word of each port comes from now on.
    std::function<void()> storm;
    // Word of each port comes again.
    std::function<void()> calm;
    // During a storm: the lists changed since the last look.
    std::function<void()> look;
    // Whether a client may be opened now (libjack drops every client of the
    // process when one is opened after their server went).
    std::function<bool()> mayOpen;
  };

  PortWatch(jack_client_t* lists, std::string name, Hooks hooks);
  // Closes its client, after its hooks have returned.
  ~PortWatch();
  PortWatch(const PortWatch&) = delete;
  PortWatch& operator=(const PortWatch&) = delete;

  // Storms begun in this process so far, and those over.
  static unsigned long Storms();
  static unsigned long Calms();

 private:
  void Run();
  bool OpenWatcher();
  void CloseWatcher();
  void Registered(jack_port_id_t id, bool registered);
  std::vector<std::string> Lists() const;
  static double Now();

  jack_client_t* const m_lists;
  const std::string m_name;
  const Hooks m_hooks;
  jack_client_t* m_watcher = nullptr;  // the thread's; read by its callback

  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  PortStorm m_storm;
  std::thread m_thread;
};
