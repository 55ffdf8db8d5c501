#pragma once

#include <sys/types.h>

#include <string>

// One copy of a program per settings file: a kernel lock (flock) on a lock
// file beside the settings, taken by the window and by the program without
// one alike. The system releases it when the process ends, however it
// ends, so nothing in the file is trusted and nothing stale can stop a
// start. Plain POSIX, no toolkit.
class SettingsLock {
 public:
  enum class State {
    Held,        // this process holds it
    Busy,        // another process holds it
    Unavailable  // no lock can be had here: nothing to share, so run
  };

  // The lock named `name` in the folder `folder` (in UTF-8); the folder is
  // made when missing, private to the user. When the lock file cannot be
  // had (a read-only home, something other than a file in its place), the
  // folder itself is locked.
  SettingsLock(std::string folder, std::string name);
  // Releases the lock.
  ~SettingsLock();
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

  // Tries once to take the lock.
  State TryLock();
  bool Held() const { return m_fd >= 0; }

  // After TryLock found it busy: the process that holds it, as the
  // system's table of locks names it; 0 when it cannot be told (the holder
  // ended meanwhile, or /proc is not there).
  pid_t Holder() const;

  const std::string& Folder() const { return m_folder; }
  const std::string& Name() const { return m_name; }

  // Where the lock for the settings file `file` is: its folder, and its
  // name with ".lock" for the file's extension, so that "Fretlane.conf"
  // has "Fretlane.lock", which the window has always taken. A link is
  // followed to the file it names: every path to one file meets one lock.
  static void PlaceFor(const std::string& file, std::string* folder, std::string* name);

  // The holder in /proc/locks' text `table` of the lock on the file of
  // device `device` (as /proc/locks writes it, "major:minor" in hex) and
  // inode `inode`; 0 when none.
  static pid_t HolderIn(const std::string& table, unsigned major, unsigned minor,
                        unsigned long inode);

 private:
  std::string m_folder;
  std::string m_name;
  int m_fd = -1;
  // The file found busy: its device and inode.
  dev_t m_busyDevice = 0;
  ino_t m_busyInode = 0;
};

// The name of process `pid` (its command, /proc/PID/comm), or empty.
std::string ProcessName(pid_t pid);
