// The engine's client on a real ALSA sequencer: one client "Fretlane" with
// two ports, subscriptions by address, word of ports coming and going from
// the System Announce port, notes in and adapter messages out. Runs where
// a sequencer is there to open (scripts/alsa-guest.sh); skipped elsewhere.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AlsaBackend.h"
#include "Clock.h"
#include "MidiSystem.h"
#include "MidiThread.h"
#include "SystemBackends.h"
#include "support/Hex.h"
#include "support/NewsLog.h"
#include "support/Wait.h"

namespace {

// A peer client of the test's own with one port: a source it sends from,
// or a destination that records what reaches it.
class Peer {
 public:
  Peer(const std::string& name, bool source) {
    if (snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) return;
    snd_seq_set_client_name(m_seq, name.c_str());
    m_port =
        snd_seq_create_simple_port(m_seq, source ? "out" : "in",
                                   source ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                          : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (!source) m_reader = std::thread([this] { Read(); });
  }
  ~Peer() {
    if (m_reader.joinable()) {
      // An event to ourselves ends the reader.
      snd_seq_event_t stop;
      snd_seq_ev_clear(&stop);
      stop.type = SND_SEQ_EVENT_USR0;
      snd_seq_ev_set_direct(&stop);
      snd_seq_ev_set_dest(&stop, snd_seq_client_id(m_seq), m_port);
      snd_seq_event_output_direct(m_seq, &stop);
      m_reader.join();
    }
    if (m_seq) snd_seq_close(m_seq);
  }
  bool Ok() const { return m_seq && m_port >= 0; }
  // The name the lists give the port.
  std::string Name(const std::string& client) const {
    return client + ":" + (m_reader.joinable() ? "in" : "out") + " " +
           std::to_string(snd_seq_client_id(m_seq)) + ":" + std::to_string(m_port);
  }
  void Send(snd_seq_event_t event) {
    snd_seq_ev_set_source(&event, m_port);
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    snd_seq_event_output_direct(m_seq, &event);
  }
  void NoteOn(int channel, int note, int velocity) {
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_noteon(&event, channel - 1, note, velocity);
    Send(event);
  }
  void SysEx(std::vector<unsigned char> bytes) {
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_sysex(&event, bytes.size(), bytes.data());
    Send(event);
  }
  // Sends a note-on and, `apart` seconds later, its note-off, both
  // scheduled on a queue of the peer's own: the sequencer delivers each at
  // its time, however late this thread runs.
  void NoteOnAndOff(int channel, int note, double apart) {
    const int queue = snd_seq_alloc_queue(m_seq);
    snd_seq_start_queue(m_seq, queue, nullptr);
    snd_seq_drain_output(m_seq);
    for (const bool on : {true, false}) {
      snd_seq_event_t event;
      snd_seq_ev_clear(&event);
      if (on) {
        snd_seq_ev_set_noteon(&event, channel - 1, note, 100);
      } else {
        snd_seq_ev_set_noteoff(&event, channel - 1, note, 0);
      }
      const double at = on ? 0.010 : 0.010 + apart;
      snd_seq_real_time_t time{static_cast<unsigned>(at),
                               static_cast<unsigned>((at - static_cast<unsigned>(at)) * 1e9)};
      snd_seq_ev_schedule_real(&event, queue, 1, &time);
      snd_seq_ev_set_source(&event, m_port);
      snd_seq_ev_set_subs(&event);
      snd_seq_event_output(m_seq, &event);
    }
    snd_seq_drain_output(m_seq);
  }
  bool WaitFor(std::size_t count, double seconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cond.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return m_received.size() >= count; });
  }
  std::vector<std::string> Received() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
  }

 private:
  void Read() {
    for (;;) {
      snd_seq_event_t* event = nullptr;
      if (snd_seq_event_input(m_seq, &event) < 0 || !event) continue;
      if (event->type == SND_SEQ_EVENT_USR0) return;
      if (event->type != SND_SEQ_EVENT_SYSEX) continue;
      std::lock_guard<std::mutex> lock(m_mutex);
      m_received.push_back(
          HexBytes(static_cast<const unsigned char*>(event->data.ext.ptr), event->data.ext.len));
      m_cond.notify_all();
    }
  }

  snd_seq_t* m_seq = nullptr;
  int m_port = -1;
  std::mutex m_mutex;
  std::condition_variable m_cond;
  std::vector<std::string> m_received;
  std::thread m_reader;
};

// The clients and ports of the sequencer named `client`, as "client:port".
std::vector<std::string> PortsOf(const std::string& client) {
  std::vector<std::string> names;
  snd_seq_t* seq;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) return names;
  snd_seq_client_info_t* c;
  snd_seq_port_info_t* p;
  snd_seq_client_info_alloca(&c);
  snd_seq_port_info_alloca(&p);
  snd_seq_client_info_set_client(c, -1);
  while (snd_seq_query_next_client(seq, c) >= 0) {
    if (client != snd_seq_client_info_get_name(c)) continue;
    snd_seq_port_info_set_client(p, snd_seq_client_info_get_client(c));
    snd_seq_port_info_set_port(p, -1);
    while (snd_seq_query_next_port(seq, p) >= 0)
      names.push_back(client + ":" + snd_seq_port_info_get_name(p));
  }
  snd_seq_close(seq);
  return names;
}

class AlsaSeqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!AlsaBackend::CanStart()) GTEST_SKIP() << "no ALSA sequencer here";
  }
};

TEST_F(AlsaSeqTest, OneClientWithTwoPortsToldOfPortsComingAndGoing) {
  NewsLog news;
  AlsaBackend backend(MidiInput{}, news);
  ASSERT_TRUE(backend.Start(false));
  EXPECT_EQ(PortsOf("Fretlane"), (std::vector<std::string>{"Fretlane:input", "Fretlane:output"}));
  for (Direction direction : {Direction::Input, Direction::Output}) {
    for (const std::string& name : backend.Ports(direction))
      EXPECT_EQ(name.find("Fretlane"), std::string::npos) << name;
  }
  // Named as the lists have always named sequencer ports, so that stored
  // names still match: the kernel's own Midi Through port is client 14.
  const auto sources = backend.Ports(Direction::Input);
  EXPECT_NE(std::find(sources.begin(), sources.end(), "Midi Through:Midi Through Port-0 14:0"),
            sources.end());

  const auto changed = MidiNews::Kind::PortsChanged;
  int seen = news.Count(changed);
  auto receiver = std::make_unique<Peer>("Game", false);
  ASSERT_TRUE(receiver->Ok());
  ASSERT_TRUE(news.WaitBeyond(changed, seen, 5)) << "a new port is announced";
  const std::string name = receiver->Name("Game");
  const auto outputs = backend.Ports(Direction::Output);
  EXPECT_NE(std::find(outputs.begin(), outputs.end(), name), outputs.end()) << name;
  ASSERT_TRUE(backend.Connect(Direction::Output, name));

  seen = news.Count(changed);
  receiver.reset();
  ASSERT_TRUE(news.WaitBeyond(changed, seen, 5)) << "a port gone is announced";
  EXPECT_EQ(PortsOf("Fretlane"), (std::vector<std::string>{"Fretlane:input", "Fretlane:output"}))
      << "our ports stay";
}

// A device whose client stays while one of its ports goes (an interface
// switched to fewer ports, a program closing one of its outputs): the
// System Announce port tells of the port alone, and that is news too.
TEST_F(AlsaSeqTest, APortGoneWhileItsClientStaysIsNews) {
  NewsLog news;
  AlsaBackend backend(MidiInput{}, news);
  ASSERT_TRUE(backend.Start(false));
  snd_seq_t* seq = nullptr;
  ASSERT_GE(snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0), 0);
  snd_seq_set_client_name(seq, "Second Port Owner");
  const int second =
      snd_seq_create_simple_port(seq, "second", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                 SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  ASSERT_GE(second, 0);
  const std::string name = "Second Port Owner:second " + std::to_string(snd_seq_client_id(seq)) +
                           ":" + std::to_string(second);
  auto listed = [&] {
    const auto sources = backend.Ports(Direction::Input);
    return std::find(sources.begin(), sources.end(), name) != sources.end();
  };
  // A port of its own beside it, so that the client keeps one when the
  // other goes.
  const int first =
      snd_seq_create_simple_port(seq, "first", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                 SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  ASSERT_GE(first, 0);
  ASSERT_TRUE(::WaitFor(listed, "the second port listed"));

  const int seen = news.Count(MidiNews::Kind::PortsChanged);
  ASSERT_EQ(snd_seq_delete_simple_port(seq, second), 0);
  EXPECT_TRUE(news.WaitBeyond(MidiNews::Kind::PortsChanged, seen, 5)) << "the port's end is news";
  EXPECT_FALSE(listed()) << "and the list no longer holds it";
  snd_seq_close(seq);
}

TEST_F(AlsaSeqTest, NotesPlayThroughTheEngineAfterATruncatedSysEx) {
  Peer guitar("Test Guitar", true);
  Peer receiver("Test Receiver", false);
  ASSERT_TRUE(guitar.Ok() && receiver.Ok());
  class NoChords : public IMidiCallback {
    void OnChordSent(const int*) override {}
  } callback;
  auto engine = std::make_unique<MidiThread>(&callback);
  ASSERT_TRUE(engine->InitMidi());
  engine->SetMinLength(0);
  EXPECT_TRUE(engine->Ports().Open(Direction::Input, guitar.Name("Test Guitar")));
  EXPECT_TRUE(engine->Ports().Open(Direction::Output, receiver.Name("Test Receiver")));
  ASSERT_TRUE(engine->Start());

  guitar.SysEx({0xF0, 0x01, 0x02});  // cut short: no F7
  guitar.NoteOn(1, 69, 100);
  EXPECT_TRUE(receiver.WaitFor(2, 5));
  EXPECT_EQ(receiver.Received(),
            (std::vector<std::string>{"F0 08 40 0A 01 01 45 F7", "F0 08 40 0A 05 01 6E F7"}));

  engine->Stop();
}

// A note's length is the one it was played with, though the input thread
// reads its note-on and note-off together: each is timed by when it reached
// our port, as the sequencer stamped it, not by when it was read.
TEST_F(AlsaSeqTest, NotesAreTimedByTheirArrivalNotByTheirReading) {
  Peer guitar("Test Guitar", true);
  ASSERT_TRUE(guitar.Ok());
  struct Heard {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<double> times;
  } heard;
  // The input thread is held on the first note for longer than the note
  // lasts, as a loaded machine holds it.
  const MidiInput input{[](const unsigned char*, std::size_t, double time, void* data) {
                          auto& h = *static_cast<Heard*>(data);
                          std::unique_lock<std::mutex> lock(h.mutex);
                          h.times.push_back(time);
                          h.changed.notify_all();
                          if (h.times.size() == 1)
                            h.changed.wait_for(lock, std::chrono::milliseconds(150),
                                               [] { return false; });
                        },
                        &heard};
  NewsLog news;
  AlsaBackend backend(input, news);
  ASSERT_TRUE(backend.Start(false));
  ASSERT_TRUE(backend.Connect(Direction::Input, guitar.Name("Test Guitar")));

  constexpr double kApart = 0.030;
  guitar.NoteOnAndOff(1, 69, kApart);
  std::unique_lock<std::mutex> lock(heard.mutex);
  ASSERT_TRUE(heard.changed.wait_for(lock, std::chrono::seconds(5),
                                     [&] { return heard.times.size() >= 2; }));
  EXPECT_NEAR(heard.times[1] - heard.times[0], kApart, 0.010)
      << "the note-off's time after the note-on's";
}

// The sequencer's kernel module, taken away for a test and brought back
// whatever the test's end: in the ALSA guest, which leaves the module files
// for this in kGuestModules (scripts/alsa-guest-init).
class SequencerAway {
 public:
  static constexpr char kGuestModules[] = "/run/fretlane-guest-modules";

  // Whether the module can be taken away and brought back here.
  static bool Possible() {
    return geteuid() == 0 &&
           access((std::string(kGuestModules) + "/snd-seq.ko").c_str(), R_OK) == 0;
  }
  SequencerAway() { m_away = Run("rmmod snd_seq_dummy snd_seq") && !AlsaBackend::CanStart(); }
  ~SequencerAway() { Back(); }
  bool Away() const { return m_away; }
  // Loads the module again (with its Midi Through client): the device
  // comes back.
  bool Back() {
    if (!m_away) return true;
    m_away = false;
    const std::string at = kGuestModules;
    return Run("insmod " + at + "/snd-seq.ko") && Run("insmod " + at + "/snd-seq-dummy.ko");
  }

 private:
  static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
  bool m_away = false;
};

// Asked for by name while the sequencer's device is not there (its module
// not loaded yet), the sequencer is taken up as soon as the device appears,
// with word to the window: no polling, nothing asked again.
TEST_F(AlsaSeqTest, ASequencerThatAppearsLaterIsTakenUp) {
  if (!SequencerAway::Possible()) GTEST_SKIP() << "the sequencer's module cannot be reloaded here";
  SequencerAway away;
  ASSERT_TRUE(away.Away()) << "the sequencer taken away";
  NewsLog news;
  MidiSystem system(MidiInput{}, &news, SystemBackends());
  ASSERT_TRUE(system.Create(MidiSystemKind::Alsa));
  EXPECT_EQ(system.Current(), MidiSystemKind::Alsa);
  EXPECT_FALSE(system.Available());
  EXPECT_TRUE(system.Ports(Direction::Input).empty());

  ASSERT_TRUE(away.Back());
  ASSERT_TRUE(news.WaitBeyond(MidiNews::Kind::SystemBack, 0, 10)) << "the device's coming is told";
  ASSERT_TRUE(system.Available());
  EXPECT_EQ(PortsOf("Fretlane"), (std::vector<std::string>{"Fretlane:input", "Fretlane:output"}));
  const auto sources = system.Ports(Direction::Input);
  EXPECT_NE(std::find(sources.begin(), sources.end(), "Midi Through:Midi Through Port-0 14:0"),
            sources.end());
  EXPECT_TRUE(system.Open(Direction::Input, "Midi Through:Midi Through Port-0 14:0"));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
