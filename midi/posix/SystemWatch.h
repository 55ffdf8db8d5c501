#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "StoppableThread.h"

// Waits for a MIDI system to come, without polling: a thread that sleeps on
// the folders where it shows itself (a JACK server's socket, the ALSA
// sequencer's device in /dev/snd), and tries to open the system when
// something that counts appears there, as often again as the back-off
// says. The try takes over what it opened itself (under the backend's own
// lock) and tells of it; the watch then sleeps until it is told to look
// again (Seek) or to stop.
class SystemWatch {
 public:
  struct Folder {
    std::string path;
    // Entries whose name begins with this (or is it, with `exact`) count.
    std::string prefix;
    bool exact = false;
    // The inotify events that count: made or moved there by default.
    std::uint32_t events = 0;
  };
  struct Rules {
    std::vector<Folder> folders;
    // Tries to open the system; true when it is open (the watch then rests).
    std::function<bool()> tryOpen;
    // Milliseconds before the next try after `failedTries` tries failed
    // since something counted; -1 to wait for the next thing that counts.
    std::function<int(int failedTries)> retryDelayMs;
    // Run on the watch's thread as it starts seeking again after Seek.
    std::function<void()> onSeek;
    // Whether the system may be there already, without trying it: looked at
    // once the folders are watched, as the watch starts seeking. Nothing
    // there, the first try waits for something that counts.
    std::function<bool()> mayBeThere;
  };

  SystemWatch() = default;
  ~SystemWatch() { Stop(); }
  SystemWatch(const SystemWatch&) = delete;
  SystemWatch& operator=(const SystemWatch&) = delete;

  // Starts the thread, seeking at once when `seekNow`, or else resting
  // until Seek. False when the machine gives no thread or pipe.
  bool Start(Rules rules, bool seekNow);
  // Has the watch seek (again), looking at once whether the system may be
  // there, until a try opens the system. Any thread, even a realtime one:
  // it only writes a byte. Asked before Start is done (a system's callback
  // can come as its client opens), the watch seeks once it runs.
  void Seek();
  // Stops the thread and waits for it. Its owner's thread.
  void Stop();

 private:
  void Run(int stopFd);

  Rules m_rules;
  bool m_seekAtStart = false;
  int m_seekPipe[2] = {-1, -1};
  // The pipe's write end for Seek, once Start made it; and whether a seek
  // was asked for, which Start hands on when it came before the pipe.
  std::atomic<int> m_seekWrite{-1};
  std::atomic<bool> m_seekAsked{false};
  StoppableThread m_thread;
};
