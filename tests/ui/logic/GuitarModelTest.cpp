// The guitar's model: what it reads from the store and applies to the
// engine at the start, what each change sets in the engine and the store and
// tells the observers, a batch that saves together, and learning put back.
// The real store in a temporary home; a recording engine.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EngineSettings.h"
#include "GuitarLearning.h"
#include "GuitarModel.h"
#include "LearnSession.h"
#include "NoteMonitor.h"
#include "Settings.h"
#include "WorkerPass.h"
#include "support/TempHome.h"

namespace {

// The engine's settings as an engine that starts with nothing set keeps
// them, with every call that set one, in order.
class RecordingEngine : public EngineSettings {
 public:
  std::vector<std::string> calls;
  int firstChannel = kDefaultFirstChannel;
  int tuning[kStringCount] = {64, 59, 55, 50, 45, 40};
  int velocity[kStringCount] = {kFollowMinVelocity, kFollowMinVelocity, kFollowMinVelocity,
                                kFollowMinVelocity, kFollowMinVelocity, kFollowMinVelocity};

  int GetMinLength() override { return 50; }
  void SetMinLength(int) override { calls.push_back("SetMinLength"); }
  int GetMinVelocity() override { return 0; }
  void SetMinVelocity(int) override { calls.push_back("SetMinVelocity"); }
  void SetTuning(int string, int note) override {
    tuning[string] = note;
    calls.push_back("SetTuning " + std::to_string(string) + " " + std::to_string(note));
  }
  int GetTuning(int string) override { return tuning[string]; }
  int GetFirstChannel() override { return firstChannel; }
  void SetFirstChannel(int channel) override {
    firstChannel = channel;
    calls.push_back("SetFirstChannel " + std::to_string(channel));
  }
  int GetStringMinVelocity(int string) override { return velocity[string]; }
  void SetStringMinVelocity(int string, int v) override {
    velocity[string] = v;
    calls.push_back("SetStringMinVelocity " + std::to_string(string) + " " + std::to_string(v));
  }
  NoteMonitor& Monitor() override { return m_monitor; }

 private:
  NoteMonitor m_monitor;
};

// What the observers were told, in order.
class RecordingObserver : public GuitarModel::Observer {
 public:
  std::vector<std::string> told;
  void FirstChannelChanged() override { told.push_back("first channel"); }
  void TuningTyped(int string) override { told.push_back("typed " + std::to_string(string)); }
  void TuningChanged(int string) override { told.push_back("tuning " + std::to_string(string)); }
  void StringVelocityChanged(int string) override {
    told.push_back("velocity " + std::to_string(string));
  }
  void LearningChanged(bool learning) override {
    told.push_back(learning ? "learning" : "not learning");
  }
};

// A key as a store opened now reads it from disk, or "<absent>".
std::string OnDisk(const std::string& key) {
  Settings store;
  std::string value;
  return store.Read(key, &value) ? value : "<absent>";
}

class GuitarModelTest : public ::testing::Test {
 protected:
  TempHome home;
  RecordingEngine engine;
  std::vector<bool> saves;  // what the model heard of each save
  std::function<void(bool)> Saved() {
    return [this](bool saved) { saves.push_back(saved); };
  }
};

// What the store holds at the start, and what the model and the engine
// make of it.
struct StartCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> stored;
  int firstChannel;
  std::vector<std::string> texts;  // string 1 first
  std::vector<int> tuning;
  std::vector<bool> known;
  std::vector<int> velocity;
  std::vector<std::string> calls;
  std::vector<std::string> onDisk;  // Tuning0 to Tuning5 after the start
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.what; }

class GuitarModelStartTest : public GuitarModelTest,
                             public ::testing::WithParamInterface<StartCase> {};

const int F = kFollowMinVelocity;

TEST_P(GuitarModelStartTest, ReadsTheStoreAndAppliesIt) {
  const StartCase& c = GetParam();
  {
    Settings store;
    for (const auto& [key, value] : c.stored) store.Write(key, value);
  }
  Settings store;
  GuitarModel guitar(engine, store, Saved());
  EXPECT_EQ(guitar.FirstChannel(), c.firstChannel);
  EXPECT_EQ(engine.firstChannel, c.firstChannel);
  for (int s = 0; s < kStringCount; ++s) {
    SCOPED_TRACE("string " + std::to_string(s + 1));
    EXPECT_EQ(guitar.TuningText(s), c.texts[s]);
    EXPECT_EQ(guitar.Tuning(s), c.tuning[s]);
    EXPECT_EQ(engine.tuning[s], c.tuning[s]);
    EXPECT_EQ(guitar.TuningKnown(s), c.known[s]);
    EXPECT_EQ(guitar.StringVelocity(s), c.velocity[s]);
    EXPECT_EQ(engine.velocity[s], c.velocity[s]);
    EXPECT_EQ(OnDisk(GuitarModel::TuningKey(s)), c.onDisk[s]);
  }
  EXPECT_EQ(engine.calls, c.calls);
  EXPECT_EQ(saves, std::vector<bool>(saves.size(), true));
}

const std::vector<std::string> kStandardTexts = {"e3", "b2", "g2", "d2", "a1", "e1"};
const std::vector<int> kStandard = {64, 59, 55, 50, 45, 40};
const std::vector<bool> kAllKnown(kStringCount, true);
const std::vector<int> kAllFollow(kStringCount, F);
// Each tuning that names a note goes to the engine and the store, string 6
// first, as the entries are made.
const std::vector<std::string> kStandardCalls = {"SetTuning 5 40", "SetTuning 4 45",
                                                 "SetTuning 3 50", "SetTuning 2 55",
                                                 "SetTuning 1 59", "SetTuning 0 64"};

INSTANTIATE_TEST_SUITE_P(
    Stored, GuitarModelStartTest,
    ::testing::Values(
        StartCase{"an empty store: standard tuning, stored",
                  {},
                  1,
                  kStandardTexts,
                  kStandard,
                  kAllKnown,
                  kAllFollow,
                  kStandardCalls,
                  kStandardTexts},
        StartCase{"a guitar on 11 to 16 in drop D, two strings' own velocities",
                  {{"FirstChannel", "11"},
                   {"Tuning5", "d1"},
                   {"MinVelocity5", "21"},
                   {"MinVelocity0", "49"},
                   {"MinVelocity1", "-1"}},
                  11,
                  {"e3", "b2", "g2", "d2", "a1", "d1"},
                  {64, 59, 55, 50, 45, 38},
                  kAllKnown,
                  {49, F, F, F, F, 21},
                  {"SetFirstChannel 11", "SetTuning 5 38", "SetTuning 4 45", "SetTuning 3 50",
                   "SetTuning 2 55", "SetTuning 1 59", "SetTuning 0 64",
                   "SetStringMinVelocity 5 21", "SetStringMinVelocity 0 49"},
                  {"e3", "b2", "g2", "d2", "a1", "d1"}},
        StartCase{"values beyond their ranges: taken as the nearer end",
                  {{"FirstChannel", "15"}, {"MinVelocity2", "300"}, {"MinVelocity3", "-7"}},
                  11,
                  kStandardTexts,
                  kStandard,
                  kAllKnown,
                  {F, F, 127, 0, F, F},
                  {"SetFirstChannel 11", "SetTuning 5 40", "SetTuning 4 45", "SetTuning 3 50",
                   "SetTuning 2 55", "SetTuning 1 59", "SetTuning 0 64", "SetStringMinVelocity 3 0",
                   "SetStringMinVelocity 2 127"},
                  kStandardTexts},
        StartCase{"a first channel below 1",
                  {{"FirstChannel", "0"}},
                  1,
                  kStandardTexts,
                  kStandard,
                  kAllKnown,
                  kAllFollow,
                  {"SetFirstChannel 1", "SetTuning 5 40", "SetTuning 4 45", "SetTuning 3 50",
                   "SetTuning 2 55", "SetTuning 1 59", "SetTuning 0 64"},
                  kStandardTexts},
        StartCase{"a name that is no note, an empty one and one in capitals: kept as typed",
                  {{"Tuning3", "q7"}, {"Tuning4", ""}, {"Tuning0", "E3"}},
                  1,
                  {"E3", "b2", "g2", "q7", "", "e1"},
                  kStandard,
                  {true, true, true, false, true, true},
                  kAllFollow,
                  {"SetTuning 5 40", "SetTuning 2 55", "SetTuning 1 59", "SetTuning 0 64"},
                  {"E3", "b2", "g2", "q7", "", "e1"}}));

// A change as the player or learning makes it.
struct ChangeCase {
  const char* what;
  std::function<void(GuitarModel&)> change;
  std::vector<std::string> calls;  // on the engine, after the start's
  std::vector<std::pair<std::string, std::string>> onDisk;
  std::vector<std::string> told;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.what; }

class GuitarModelChangeTest : public GuitarModelTest,
                              public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(GuitarModelChangeTest, SetsTheEngineAndTheStoreAndTells) {
  const ChangeCase& c = GetParam();
  Settings store;
  GuitarModel guitar(engine, store, Saved());
  RecordingObserver first, second;
  guitar.AddObserver(first);
  guitar.AddObserver(second);
  engine.calls.clear();
  saves.clear();
  c.change(guitar);
  EXPECT_EQ(engine.calls, c.calls);
  for (const auto& [key, value] : c.onDisk) EXPECT_EQ(OnDisk(key), value) << key;
  EXPECT_EQ(first.told, c.told);
  EXPECT_EQ(second.told, c.told) << "every observer is told";
  EXPECT_EQ(saves, std::vector<bool>(saves.size(), true));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, GuitarModelChangeTest,
    ::testing::Values(
        ChangeCase{"a first channel",
                   [](GuitarModel& g) { g.SetFirstChannel(11); },
                   {"SetFirstChannel 11"},
                   {{"FirstChannel", "11"}},
                   {"first channel"}},
        ChangeCase{"a first channel beyond 11",
                   [](GuitarModel& g) { g.SetFirstChannel(14); },
                   {"SetFirstChannel 11"},
                   {{"FirstChannel", "11"}},
                   {"first channel"}},
        ChangeCase{"the same first channel again: still told",
                   [](GuitarModel& g) { g.SetFirstChannel(1); },
                   {"SetFirstChannel 1"},
                   {{"FirstChannel", "1"}},
                   {"first channel"}},
        ChangeCase{"a tuning that names a note",
                   [](GuitarModel& g) { g.TypeTuning(5, "d1"); },
                   {"SetTuning 5 38"},
                   {{"Tuning5", "d1"}},
                   {"tuning 5", "typed 5"}},
        ChangeCase{"a name that is no note: typed, but the engine and the store keep theirs",
                   [](GuitarModel& g) { g.TypeTuning(2, "h"); },
                   {},
                   {{"Tuning2", "g2"}},
                   {"typed 2"}},
        ChangeCase{"an emptied entry: the last tuning stays",
                   [](GuitarModel& g) { g.TypeTuning(0, ""); },
                   {},
                   {{"Tuning0", "e3"}},
                   {"typed 0"}},
        ChangeCase{"a string beyond the six: nothing",
                   [](GuitarModel& g) {
                     g.TypeTuning(6, "e3");
                     g.SetStringVelocity(-1, 20);
                   },
                   {},
                   {{"Tuning6", "<absent>"}, {"MinVelocity-1", "<absent>"}},
                   {}},
        ChangeCase{"a string's own velocity",
                   [](GuitarModel& g) { g.SetStringVelocity(1, 90); },
                   {"SetStringMinVelocity 1 90"},
                   {{"MinVelocity1", "90"}},
                   {"velocity 1"}},
        ChangeCase{"a velocity beyond 127",
                   [](GuitarModel& g) { g.SetStringVelocity(4, 200); },
                   {"SetStringMinVelocity 4 127"},
                   {{"MinVelocity4", "127"}},
                   {"velocity 4"}},
        ChangeCase{"a string that follows the common minimum again",
                   [](GuitarModel& g) {
                     g.SetStringVelocity(1, 90);
                     g.SetStringVelocity(1, kFollowMinVelocity);
                   },
                   {"SetStringMinVelocity 1 90", "SetStringMinVelocity 1 -1"},
                   {{"MinVelocity1", "-1"}},
                   {"velocity 1", "velocity 1"}},
        ChangeCase{"nothing once the engine is forgotten",
                   [](GuitarModel& g) {
                     g.ForgetEngine();
                     g.SetFirstChannel(11);
                     g.TypeTuning(5, "d1");
                     g.SetStringVelocity(1, 90);
                   },
                   {},
                   {{"FirstChannel", "<absent>"}, {"Tuning5", "e1"}, {"MinVelocity1", "<absent>"}},
                   {}},
        ChangeCase{
            "learning put back: channel and tunings as they were, as typed",
            [](GuitarModel& g) {
              g.TypeTuning(3, "q7");  // no note: the engine keeps d2
              g.BeginLearning();
              g.SetFirstChannel(11);
              g.TypeTuning(3, "d2");
              g.TypeTuning(5, "d1");
              g.PutBackBeforeLearning();
              g.EndLearning();
            },
            {"SetFirstChannel 11", "SetTuning 3 50", "SetTuning 5 38",
             // put back
             "SetFirstChannel 1", "SetTuning 0 64", "SetTuning 1 59", "SetTuning 2 55",
             "SetTuning 3 50", "SetTuning 4 45", "SetTuning 5 40"},
            {{"FirstChannel", "1"}, {"Tuning3", "d2"}, {"Tuning5", "e1"}},
            {"typed 3",  "learning",      "first channel", "tuning 3", "typed 3",  "tuning 5",
             "typed 5",  "first channel", "tuning 0",      "typed 0",  "tuning 1", "typed 1",
             "tuning 2", "typed 2",       "tuning 3",      "typed 3",  "tuning 4", "typed 4",
             "tuning 5", "typed 5",       "not learning"}}));

// The store's value of a string whose entry names no note is the one it had
// before learning, and the entry's text is back as typed.
TEST_F(GuitarModelTest, LearningPutsBackTheTextAsTypedAndTheStoresValue) {
  {
    Settings store;
    store.Write("Tuning3", std::string("q7"));
    store.Write("Tuning0", std::string("E3"));
  }
  Settings store;
  GuitarModel guitar(engine, store, Saved());
  guitar.BeginLearning();
  EXPECT_TRUE(guitar.Learning());
  guitar.TypeTuning(3, "d2");
  guitar.TypeTuning(0, "e3");
  EXPECT_EQ(OnDisk("Tuning3"), "d2");
  guitar.PutBackBeforeLearning();
  EXPECT_TRUE(guitar.Learning()) << "until it ends";
  guitar.EndLearning();
  EXPECT_FALSE(guitar.Learning());
  EXPECT_EQ(guitar.TuningText(3), "q7");
  EXPECT_EQ(guitar.TuningText(0), "E3");
  EXPECT_FALSE(guitar.TuningKnown(3));
  EXPECT_EQ(guitar.Tuning(3), 50);
  EXPECT_EQ(engine.tuning[3], 50);
  EXPECT_EQ(OnDisk("Tuning3"), "q7");
  EXPECT_EQ(OnDisk("Tuning0"), "E3");
}

// What is set while a batch lives reaches the disk in one save, as the
// batch ends, and the model hears how that save went.
TEST_F(GuitarModelTest, ABatchSavesTogether) {
  Settings store;
  GuitarModel guitar(engine, store, Saved());
  saves.clear();
  {
    const Settings::Batch together = guitar.Together();
    guitar.SetFirstChannel(11);
    const char* const dropD[] = {"e3", "b2", "g2", "d2", "a1", "d1"};
    for (int s = 0; s < kStringCount; ++s) guitar.TypeTuning(s, dropD[s]);
    guitar.SetStringVelocity(5, 21);
    EXPECT_EQ(OnDisk("FirstChannel"), "<absent>") << "nothing saved yet";
    EXPECT_EQ(OnDisk("Tuning5"), "e1");
    EXPECT_EQ(OnDisk("MinVelocity5"), "<absent>");
    EXPECT_EQ(engine.firstChannel, 11) << "the engine has them at once";
    EXPECT_EQ(engine.tuning[5], 38);
  }
  EXPECT_EQ(OnDisk("FirstChannel"), "11");
  EXPECT_EQ(OnDisk("Tuning5"), "d1");
  EXPECT_EQ(OnDisk("MinVelocity5"), "21");
  ASSERT_FALSE(saves.empty());
  EXPECT_EQ(saves, std::vector<bool>(saves.size(), true));
}

// An observer removed hears nothing more; one added while others are told
// is told from the next change on.
TEST_F(GuitarModelTest, ObserversComeAndGo) {
  Settings store;
  GuitarModel guitar(engine, store, Saved());
  RecordingObserver kept, removed, late;
  struct Adder : GuitarModel::Observer {
    GuitarModel* guitar;
    GuitarModel::Observer* late;
    void FirstChannelChanged() override {
      if (late) guitar->AddObserver(*late);
      late = nullptr;
    }
  } adder;
  adder.guitar = &guitar;
  adder.late = &late;
  guitar.AddObserver(kept);
  guitar.AddObserver(removed);
  guitar.AddObserver(adder);
  guitar.RemoveObserver(removed);
  guitar.SetFirstChannel(3);
  guitar.SetFirstChannel(4);
  EXPECT_EQ(kept.told, (std::vector<std::string>{"first channel", "first channel"}));
  EXPECT_TRUE(removed.told.empty());
  EXPECT_EQ(late.told, std::vector<std::string>{"first channel"});
}

}  // namespace

namespace {

// The engine as learning sees it: the notes the test plays, and whether it
// sends.
class PlayedNotes : public LearnSource {
 public:
  void SetLearning(bool on) override { learning = on; }
  void TakeHeardNotes(const std::function<void(const HeardNote&)>& take) override {
    for (const HeardNote& note : notes) take(note);
    notes.clear();
  }
  bool InputOpen() override { return inputOpen; }
  // Note-ons on channels 1 to 16.
  void Play(int channel, int note, int velocity = 100) {
    notes.push_back(HeardNote{static_cast<std::uint8_t>(channel - 1),
                              static_cast<std::uint8_t>(note),
                              static_cast<std::uint8_t>(velocity)});
  }
  std::vector<HeardNote> notes;
  bool learning = false;
  bool inputOpen = true;
};

class LearnSessionTest : public GuitarModelTest {
 protected:
  Settings store;
  GuitarModel guitar{engine, store, Saved()};
  PlayedNotes source;
  LearnSession session{source, guitar};

  // The six open strings of a guitar whose string 1 is on `first`, tuned
  // to `tuning` (string 1 first).
  void PlayOpenStrings(int first, const std::vector<int>& tuning) {
    for (int s = 0; s < kStringCount; ++s) source.Play(first + s, tuning[s]);
    session.NotesHeard();
  }
};

// The two steps through: the six strings are set as soon as they are heard,
// the second step sets each string's minimum velocity at Done, and the
// engine sends again after.
TEST_F(LearnSessionTest, BothStepsSetTheGuitarAndTheEngineSendsAgain) {
  ASSERT_TRUE(session.Start());
  EXPECT_TRUE(source.learning) << "nothing is sent while learning";
  EXPECT_FALSE(session.CanGoOn()) << "no second step before the six strings are known";
  const std::vector<int> dropD = {64, 59, 55, 50, 45, 38};
  PlayOpenStrings(3, dropD);
  EXPECT_EQ(guitar.FirstChannel(), 3);
  EXPECT_EQ(engine.tuning[5], 38);
  EXPECT_EQ(OnDisk(GuitarModel::TuningKey(5)), "d1");
  EXPECT_EQ(OnDisk(GuitarModel::kFirstChannelKey), "3");
  ASSERT_TRUE(session.CanGoOn());
  session.Next();
  ASSERT_EQ(session.Learner().CurrentStep(), GuitarLearner::Step::Softness);
  source.Play(3, 64, 30);
  source.Play(8, 38, 12);
  session.NotesHeard();
  session.Done();
  EXPECT_FALSE(session.Learning());
  EXPECT_FALSE(source.learning);
  EXPECT_EQ(guitar.StringVelocity(0), LearnedMinVelocity(30));
  EXPECT_EQ(guitar.StringVelocity(5), LearnedMinVelocity(12));
  EXPECT_EQ(guitar.StringVelocity(1), kFollowMinVelocity) << "a string not picked keeps its own";
  EXPECT_EQ(OnDisk(GuitarModel::StringVelocityKey(5)), std::to_string(LearnedMinVelocity(12)));
}

// Cancel, or Skip in the second step: what the first step set is put back
// by Cancel alone, and no minimum velocity is changed by either.
TEST_F(LearnSessionTest, CancelPutsBackAndSkipKeepsTheStrings) {
  ASSERT_TRUE(session.Start());
  PlayOpenStrings(1, {62, 57, 53, 48, 43, 38});
  EXPECT_EQ(engine.tuning[0], 62);
  session.Cancel();
  EXPECT_FALSE(source.learning);
  EXPECT_EQ(guitar.FirstChannel(), kDefaultFirstChannel);
  EXPECT_EQ(engine.tuning[0], 64);
  EXPECT_EQ(OnDisk(GuitarModel::TuningKey(0)), "e3");

  ASSERT_TRUE(session.Start());
  PlayOpenStrings(1, {62, 57, 53, 48, 43, 38});
  session.Next();
  source.Play(1, 62, 20);
  session.NotesHeard();
  session.Next();  // Skip
  EXPECT_FALSE(session.Learning());
  EXPECT_EQ(engine.tuning[0], 62);
  EXPECT_EQ(guitar.StringVelocity(0), kFollowMinVelocity);
}

// Done in the first step with fewer strings sets those heard; notes heard
// while not learning are taken and change nothing; learning started with no
// input port says so until a note comes.
TEST_F(LearnSessionTest, FewerStringsNoInputAndNotesOutsideLearning) {
  source.Play(1, 40);
  session.NotesHeard();
  EXPECT_TRUE(source.notes.empty()) << "notes heard outside learning are dropped";
  EXPECT_FALSE(session.Learning());

  source.inputOpen = false;
  ASSERT_TRUE(session.Start());
  EXPECT_FALSE(session.Start()) << "learning runs already";
  EXPECT_TRUE(session.NoInput());
  source.Play(6, 38);  // string 6 of a guitar on channels 1 to 6, tuned down
  session.NotesHeard();
  EXPECT_FALSE(session.NoInput());
  session.Done();
  EXPECT_EQ(engine.tuning[5], 38);
  EXPECT_EQ(engine.tuning[0], 64) << "strings not heard keep their tuning";

  session.ForgetEngine();
  EXPECT_FALSE(session.Start()) << "no engine, no learning";
}

}  // namespace
