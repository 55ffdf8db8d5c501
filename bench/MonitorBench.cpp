// What the string monitor costs each note: the input side's decoding and
// the worker's pass, timed with and without telling the monitor, over the
// same notes. Prints nanoseconds per note; asserts nothing. The monitor has
// no thread and no timer of its own, so idle it costs nothing at all.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "Decode.h"
#include "NoteMonitor.h"
#include "WorkerPass.h"

namespace {

struct Message {
  unsigned char bytes[3];
};

// A guitar's stream: note-ons and note-offs on six strings, some of them
// below the open string or on channels that are not strings.
std::vector<Message> Stream(int count) {
  std::mt19937 random(7);
  std::vector<Message> messages;
  messages.reserve(count);
  for (int i = 0; i < count; ++i) {
    const int channel = static_cast<int>(random() % 7);
    const int note = 38 + static_cast<int>(random() % 40);
    const bool on = random() % 2 == 0;
    messages.push_back(
        {{static_cast<unsigned char>((on ? 0x90 : 0x80) | channel),
          static_cast<unsigned char>(note), static_cast<unsigned char>(on ? 100 : 0)}});
  }
  return messages;
}

class Output : public IPassOutput {
 public:
  explicit Output(NoteMonitor* monitor) : m_monitor(monitor) {}
  void Send(const AdapterMessage& message) override { sum += message[6]; }
  void ChordSent(const int frets[kStringCount]) override { sum += frets[0]; }
  void NoteHandled(const NoteEvent& event, NoteFate fate) override {
    if (!m_monitor) return;
    m_monitor->Handled(event, fate);
    if (m_monitor->TakeAnnouncement()) ++announcements;
  }
  long sum = 0;
  long announcements = 0;

 private:
  NoteMonitor* m_monitor;
};

// Nanoseconds per message for decoding and passing `messages`, telling
// `monitor` when it is not null.
double Run(const std::vector<Message>& messages, NoteMonitor* monitor, long* sink) {
  const int minVelocity[kStringCount] = {40, 40, 40, 40, 40, 40};
  StringNotes notes;
  std::vector<NoteEvent> queue;
  queue.reserve(messages.size());
  ChordState state(0.0);
  Output output(monitor);
  const auto start = std::chrono::steady_clock::now();
  double now = 0.0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    now += 0.001;
    NoteEvent event;
    IncomingNote incoming;
    const bool queued = DecodeMessage(messages[i].bytes, 3, kStandardTuning, 1, now, notes, event,
                                      monitor ? &incoming : nullptr);
    if (monitor && incoming.fate != NoteFate::None) {
      event.serial = monitor->Arrived(incoming);
      if (monitor->TakeAnnouncement()) ++output.announcements;
    }
    if (queued) queue.push_back(event);
    if (i % 16 == 15) {
      HandleQueue(queue, now, 0.005, minVelocity, state, output);
      CloseChordIfDue(now, state, output);
      if (monitor && i % 512 == 511) monitor->Rearm();  // the window looks now and then
    }
  }
  HandleQueue(queue, now + 1.0, 0.005, minVelocity, state, output);
  const auto end = std::chrono::steady_clock::now();
  *sink += output.sum + output.announcements;
  return std::chrono::duration<double, std::nano>(end - start).count() / messages.size();
}

}  // namespace

int main() {
  const std::vector<Message> messages = Stream(1 << 20);
  long sink = 0;
  std::vector<double> without, with;
  for (int round = 0; round < 7; ++round) {
    without.push_back(Run(messages, nullptr, &sink));
    NoteMonitor monitor;
    with.push_back(Run(messages, &monitor, &sink));
  }
  std::sort(without.begin(), without.end());
  std::sort(with.begin(), with.end());
  std::printf("String monitor bench: %zu messages, median of %zu rounds\n", messages.size(),
              without.size());
  std::printf("  decode + pass, without the monitor: %7.1f ns per message\n", without[3]);
  std::printf("  decode + pass, with the monitor:    %7.1f ns per message\n", with[3]);
  std::printf("  the monitor's share:                %7.1f ns per message\n", with[3] - without[3]);
  std::printf("(checksum %ld)\n", sink);
  return 0;
}
