#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Direction.h"

// What fretlaned says on standard error (where a service's journal takes
// it): one line per change of state, and none while nothing changes. It is
// told what the routing shows and what the engine and the store report,
// and answers with the line to print now (empty for none). Counts of what
// was dropped are told at most once a minute: a later count waits for
// DueAt(). Plain code on the program's loop; times on the engine clock.
class BoxLog {
 public:
  // How often a count of drops is told at most.
  static constexpr double kCountEvery = 60.0;

  enum class Drop { Notes, Sends };

  // The routing's status of a direction (empty for nothing to say), and
  // whether a port is chosen for it at all (stored, or chosen since): when
  // none is, the line says how to choose one.
  std::string Status(Direction direction, const std::string& text, bool chosen);
  // The routing's word on the MIDI system (empty for nothing to say).
  std::string SystemStatus(const std::string& text);
  // A port of a direction connected (`opened`), or did not.
  std::string Connected(Direction direction, const std::string& name, bool opened);
  // How a save went, with the store's reason when it failed.
  std::string Saved(bool saved, const std::string& path, const std::string& error);
  // Whether the settings file holds edits made outside the program that
  // have not been told yet (seen as they were made, or when a save found
  // them); false once the store and the file agree again.
  std::string Edited(bool edited, const std::string& path);
  // The total of a kind dropped since the start, as the engine counts it,
  // at `now`.
  std::string Dropped(Drop kind, std::uint64_t total, double now);
  // The counts that are due at `now`.
  std::vector<std::string> Wake(double now);
  // When a count waits to be told; negative when none does.
  double DueAt() const;

 private:
  struct Side {
    std::string status;
    // The status that follows a port that did not connect is not told again.
    bool failureStatusDue = false;
    bool connected = false;
    bool everConnected = false;
    std::string name;     // the port connected, or the one that did not connect
    bool failed = false;  // `name` did not connect
  };
  struct Count {
    std::uint64_t total = 0;
    std::uint64_t told = 0;
    double toldAt = -1;
  };
  Side& Of(Direction direction) { return direction == Direction::Input ? m_input : m_output; }
  Count& Of(Drop kind) { return kind == Drop::Notes ? m_notes : m_sends; }
  static std::string CountLine(Drop kind, std::uint64_t total);

  Side m_input;
  Side m_output;
  std::string m_systemStatus;
  bool m_saveFailed = false;
  std::string m_saveError;
  bool m_editTold = false;
  Count m_notes;
  Count m_sends;
};
