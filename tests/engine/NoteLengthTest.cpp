// A note's length is the one it was played with, whatever the JACK period:
// notes longer than the minimum length but shorter than a period come out,
// though their note-on and note-off reach the engine in one cycle. The
// guitar is a JACK client whose process callback writes each message at
// its own frame, so that the guitar is never what is late; on a private
// jackd at the period of each case, or on PipeWire's server made to run at
// it.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Adapter.h"
#include "Guitar.h"
#include "MidiThread.h"
#include "support/JackServer.h"
#include "support/MidiPorts.h"
#include "support/MidiWorld.h"
#include "support/RecordingCallback.h"
#include "support/Wait.h"

namespace {

struct Timed {
  double time;  // seconds from the start of play
  unsigned char bytes[3];
};

// A guitar that plays a list of messages, each at its own frame, from its
// JACK process callback.
class FrameGuitar {
 public:
  FrameGuitar() {
    m_client = OpenTestJackClient(HelperClientName("frame-guitar"));
    if (!m_client) return;
    m_port = jack_port_register(m_client, "guitar", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(m_client, &FrameGuitar::Process, this);
    if (!m_port || jack_activate(m_client) != 0) {
      jack_client_close(m_client);
      m_client = nullptr;
    }
  }
  ~FrameGuitar() {
    if (m_client) jack_client_close(m_client);
  }
  FrameGuitar(const FrameGuitar&) = delete;
  FrameGuitar& operator=(const FrameGuitar&) = delete;

  bool Open() const { return m_client != nullptr; }
  jack_client_t* Client() const { return m_client; }
  std::string Name() const { return jack_port_name(m_port); }
  bool Connected() const { return jack_port_connected(m_port) > 0; }

  // Plays `messages` from the next cycle on; the list stays the caller's
  // until Finished.
  void Play(const std::vector<Timed>* messages) {
    m_finished = false;
    m_pending = messages;
  }
  bool Finished() const { return m_finished.load(); }
  // Messages the port's buffer had no room for, and messages written more
  // than a period after their frame (the server ran the callback late).
  long Refused() const { return m_refused.load(); }
  long Late() const { return m_late.load(); }

 private:
  static int Process(jack_nframes_t frames, void* self) {
    static_cast<FrameGuitar*>(self)->Cycle(frames);
    return 0;
  }

  void Cycle(jack_nframes_t frames) {
    void* out = jack_port_get_buffer(m_port, frames);
    jack_midi_clear_buffer(out);
    const jack_nframes_t first = jack_last_frame_time(m_client);
    if (const std::vector<Timed>* messages = m_pending.exchange(nullptr)) {
      m_playing = messages;
      m_next = 0;
      m_start = first + frames;  // from the next cycle on
    }
    if (!m_playing) return;
    const double rate = jack_get_sample_rate(m_client);
    for (; m_next < m_playing->size(); ++m_next) {
      const Timed& m = (*m_playing)[m_next];
      const jack_nframes_t at = m_start + static_cast<jack_nframes_t>(std::lround(m.time * rate));
      if (at - first >= frames && at - first < 0x80000000u) break;  // a later cycle's
      jack_nframes_t offset = at - first;
      if (offset >= frames) {
        offset = 0;  // its frame has passed
        if (first - at > frames) ++m_late;
      }
      if (jack_midi_event_write(out, offset, m.bytes, sizeof m.bytes) != 0) ++m_refused;
    }
    if (m_next >= m_playing->size()) {
      m_playing = nullptr;
      m_finished = true;
    }
  }

  jack_client_t* m_client = nullptr;
  jack_port_t* m_port = nullptr;
  std::atomic<const std::vector<Timed>*> m_pending{nullptr};
  std::atomic<bool> m_finished{true};
  std::atomic<long> m_refused{0}, m_late{0};
  // The process thread's own while it plays.
  const std::vector<Timed>* m_playing = nullptr;
  std::size_t m_next = 0;
  jack_nframes_t m_start = 0;
};

// `count` notes round the six strings, one every `interval` seconds, each
// released `hold` seconds after it is struck; frets 1 to 12 in turn.
std::vector<Timed> Notes(int count, double interval, double hold) {
  std::vector<Timed> played;
  for (int k = 0; k < count; ++k) {
    const int s = k % kStringCount;
    const auto note = static_cast<unsigned char>(kStandardTuning[s] + 1 + (k / kStringCount) % 12);
    const auto channel = static_cast<unsigned char>(s);
    played.push_back({k * interval, {static_cast<unsigned char>(0x90 | channel), note, 100}});
    played.push_back({k * interval + hold, {static_cast<unsigned char>(0x80 | channel), note, 0}});
  }
  std::stable_sort(played.begin(), played.end(),
                   [](const Timed& a, const Timed& b) { return a.time < b.time; });
  return played;
}

struct Case {
  int periodFrames;
  int minLengthMs;
  double holdSeconds;
  double intervalSeconds;  // between notes; a string's notes are six apart
  const char* what;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.periodFrames << " frames, " << c.minLengthMs << " ms minimum, notes of "
      << c.holdSeconds * 1000 << " ms";
}

class NoteLengthTest : public ::testing::TestWithParam<Case> {};

TEST_P(NoteLengthTest, NotesShorterThanAPeriodAreStruck) {
  const Case& c = GetParam();
  if (CurrentMidiWorld() == MidiWorld::Alsa) GTEST_SKIP() << "a JACK period's notes";
  MidiWorldSession world(c.periodFrames);
  ASSERT_TRUE(world.Ready()) << world.Problem();
  FrameGuitar guitar;
  ASSERT_TRUE(guitar.Open());
  if (CurrentMidiWorld() == MidiWorld::Jackd) {
    EXPECT_TRUE(jack_is_realtime(guitar.Client())) << "the guitar's callback must be realtime";
  }
  // PipeWire's server takes the period it is asked for, within its limits,
  // and keeps it for every client until told to choose again (a size of 1).
  struct PeriodBack {
    jack_client_t* client = nullptr;
    ~PeriodBack() {
      if (client) jack_set_buffer_size(client, 1);
    }
  } periodBack;
  if (jack_get_buffer_size(guitar.Client()) != static_cast<jack_nframes_t>(c.periodFrames)) {
    if (CurrentMidiWorld() == MidiWorld::PipeWire) periodBack.client = guitar.Client();
    jack_set_buffer_size(guitar.Client(), c.periodFrames);
    if (!WaitFor(
            [&] {
              return jack_get_buffer_size(guitar.Client()) ==
                     static_cast<jack_nframes_t>(c.periodFrames);
            },
            "the period", 5))
      GTEST_SKIP() << "the server runs at " << jack_get_buffer_size(guitar.Client())
                   << " frames, not " << c.periodFrames;
  }
  TestReceiver receiver;
  RecordingCallback callback;
  auto engine = std::make_unique<MidiThread>(&callback);
  ASSERT_TRUE(engine->InitMidi());
  ASSERT_TRUE(WaitFor([&] { return engine->Ports().Available(); }, "the engine's client open"));
  engine->SetMinLength(c.minLengthMs);
  ASSERT_TRUE(engine->Ports().Open(Direction::Input, guitar.Name()));
  ASSERT_TRUE(engine->Ports().Open(Direction::Output, receiver.Name()));
  ASSERT_TRUE(WaitFor([&] { return guitar.Connected() && !receiver.Connections().empty(); },
                      "the guitar and the receiver connected"));
  ASSERT_TRUE(engine->Start());

  constexpr int kNotes = 36;
  const std::vector<Timed> played = Notes(kNotes, c.intervalSeconds, c.holdSeconds);
  guitar.Play(&played);
  // Every release sends its string back to open, struck or not.
  const auto count = [&](bool strikes) {
    int n = 0;
    for (const auto& m : receiver.Messages()) {
      if (m.bytes.size() != kAdapterMessageSize || m.bytes[5] < 1 || m.bytes[5] > kStringCount)
        continue;
      const bool strike = m.bytes[4] == 0x05;
      const bool open = !strike && m.bytes[6] == kStandardTuning[m.bytes[5] - 1];
      n += strikes ? strike : open;
    }
    return n;
  };
  ASSERT_TRUE(WaitFor([&] { return guitar.Finished() && count(false) == kNotes; },
                      "every string sent back to open"))
      << "the guitar " << (guitar.Finished() ? "finished" : "still playing") << ", " << count(false)
      << " strings sent back to open, " << count(true) << " struck, of " << kNotes
      << "; the period " << jack_get_buffer_size(guitar.Client()) << " frames";
  EXPECT_EQ(guitar.Refused(), 0);
  EXPECT_EQ(guitar.Late(), 0) << "the server ran the guitar's callback late";
  EXPECT_EQ(count(true), kNotes) << c.what << ": notes of " << c.holdSeconds * 1000
                                 << " ms at a period of " << c.periodFrames << " frames, minimum "
                                 << c.minLengthMs << " ms";
  engine.reset();
}

// At 48,000 Hz: 4,096 frames are 85 ms, 2,048 frames 43 ms.
INSTANTIATE_TEST_SUITE_P(Periods, NoteLengthTest,
                         ::testing::Values(Case{4096, 50, 0.060, 0.037, "the default minimum"},
                                           Case{2048, 5, 0.020, 0.011, "a short minimum"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return "Period" + std::to_string(info.param.periodFrames);
                         });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
