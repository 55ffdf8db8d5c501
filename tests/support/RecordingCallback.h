#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "IMidiCallback.h"

// The window's side of the engine, recorded: the chords, the counts of
// what was lost, the monitor's news. It can hold the worker inside its next
// chord report, to show what the other threads do meanwhile.
class RecordingCallback : public IMidiCallback {
 public:
  void OnChordSent(const int frets[kStringCount]) override {
    std::unique_lock<std::mutex> lock(mutex);
    std::array<int, kStringCount> chord;
    for (int s = 0; s < kStringCount; ++s) chord[s] = frets[s];
    chords.push_back(chord);
    // Held, the worker stays inside the report until Release().
    inReport = true;
    changed.notify_all();
    changed.wait(lock, [this] { return !held; });
  }

  void OnMonitorChanged() override { ++monitorNews; }
  void OnNotesHeard() override { ++heardNews; }

  std::size_t Chords() {
    std::lock_guard<std::mutex> lock(mutex);
    return chords.size();
  }

  // Keeps the worker in its next chord report; returns whether it got there.
  void Hold() {
    std::lock_guard<std::mutex> lock(mutex);
    held = true;
  }
  bool InReport() {
    std::lock_guard<std::mutex> lock(mutex);
    return inReport;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    held = false;
    changed.notify_all();
  }

  void OnNotesDropped(std::uint64_t total) override {
    std::lock_guard<std::mutex> lock(mutex);
    dropped = total;
    changed.notify_all();
  }
  std::uint64_t Dropped() {
    std::lock_guard<std::mutex> lock(mutex);
    return dropped;
  }
  void OnSendsDropped(std::uint64_t total) override {
    std::lock_guard<std::mutex> lock(mutex);
    sendsDropped = total;
  }
  std::uint64_t SendsDropped() {
    std::lock_guard<std::mutex> lock(mutex);
    return sendsDropped;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t dropped = 0;
  std::uint64_t sendsDropped = 0;
  bool held = false;
  bool inReport = false;
  std::vector<std::array<int, kStringCount>> chords;
  std::atomic<int> monitorNews{0};
  std::atomic<int> heardNews{0};
};
