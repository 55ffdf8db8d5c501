// The sent notes: the grid's model, its layout, and the queue chords come by.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ChordQueue.h"
#include "SentNotes.h"
#include "StringsText.h"

namespace {

// ---- The sent notes grid's model, its layout and the chords' queue ---------

SentChord Chord(std::initializer_list<int> frets) {
  SentChord chord;
  chord.frets.fill(kNoFret);
  int s = 0;
  for (int fret : frets) chord.frets[s++] = fret;
  return chord;
}

// What the grid reads, column by column: the newest at the right, each
// report moving the others one to the left, an empty string for a string not
// played.
TEST(SentNotes, ShowsTheNewestChordsAtTheRight) {
  const struct {
    const char* what;
    std::vector<SentChord> added;
    int column;
    std::vector<std::string> shown;  // strings 0 to 5
  } cases[] = {
      {"nothing yet", {}, SentNotes::kNewest, {"", "", "", "", "", ""}},
      {"an open chord",
       {Chord({kNoFret, kNoFret, kNoFret, 2, 2, 0})},
       SentNotes::kNewest,
       {"", "", "", "2", "2", "0"}},
      {"the one before moves left",
       {Chord({5}), Chord({kNoFret, 7})},
       SentNotes::kNewest - 1,
       {"5", "", "", "", "", ""}},
      {"the highest fret",
       {Chord({24, 0, 13, kNoFret, 7, 24})},
       SentNotes::kNewest,
       {"24", "0", "13", "", "7", "24"}},
      {"nothing the engine would not play",
       {Chord({25, -1, 254})},
       SentNotes::kNewest,
       {"", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SentNotes notes;
    for (const SentChord& chord : c.added) notes.Add(chord);
    std::vector<std::string> shown;
    for (int s = 0; s < kStringCount; ++s) shown.push_back(notes.Text(c.column, s));
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_EQ(notes.Added(), c.added.size()) << c.what;
  }
}

TEST(SentNotes, TheTwentySeventhReportScrollsTheFirstOut) {
  SentNotes notes;
  for (int report = 0; report < 27; ++report) notes.Add(Chord({report % 25}));
  EXPECT_EQ(notes.Text(SentNotes::kNewest, 0), "1") << "report 26";
  EXPECT_EQ(notes.Text(0, 0), "1") << "report 1; report 0 has left the grid";
  EXPECT_EQ(notes.Text(SentNotes::kNewest - 1, 0), "0") << "report 25";
  EXPECT_EQ(notes.Fret(-1, 0), kNoFret);
  EXPECT_EQ(notes.Fret(SentNotes::kColumns, 0), kNoFret);
}

// The grid's layout: its smallest size from the fonts alone, every column of
// frets a gap apart, room beyond that shared out among columns and rows, and
// what lies under the pointer.
TEST(SentNotesLayout, SharesOutTheRoomAndFindsWhatIsUnderThePointer) {
  using Rect = SentNotesLayout::Rect;
  const SentNotesLayout::Metrics m{8, 14, 17, 7};  // name, cell, line, gap
  int width, height;
  SentNotesLayout::MinSize(m, &width, &height);
  EXPECT_EQ(width, 8 + 26 * (7 + 14));
  EXPECT_EQ(height, 6 * 17 + 5);
  const struct {
    const char* what;
    int width, height;
  } rooms[] = {{"the smallest", width, height},
               {"less than that", width - 50, height - 20},
               {"wider and higher", width + 260 + 13, height + 60 + 5}};
  for (const auto& room : rooms) {
    SCOPED_TRACE(room.what);
    const SentNotesLayout layout(m, room.width, room.height);
    const int w = std::max(room.width, width), h = std::max(room.height, height);
    EXPECT_EQ(layout.Name(0).x, 0);
    EXPECT_EQ(layout.Name(0).y, 0);
    EXPECT_EQ(layout.Name(0).width, m.nameWidth);
    EXPECT_EQ(layout.Cell(0, 0).x, m.nameWidth + m.gap);
    const Rect last = layout.Cell(SentNotes::kNewest, kStringCount - 1);
    EXPECT_EQ(last.x + last.width, w) << "the last column ends at the right";
    EXPECT_EQ(last.y + last.height, h) << "the last row ends at the bottom";
    int narrowest = w, widest = 0;
    for (int t = 0; t < SentNotes::kColumns; ++t) {
      const Rect cell = layout.Cell(t, 0);
      narrowest = std::min(narrowest, cell.width);
      widest = std::max(widest, cell.width);
      if (t > 0) {
        const Rect before = layout.Cell(t - 1, 0);
        EXPECT_EQ(cell.x - (before.x + before.width), m.gap) << "column " << t;
      }
    }
    EXPECT_GE(narrowest, m.cellWidth);
    EXPECT_LE(widest - narrowest, 1) << "the room shared out evenly";
    for (int s = 1; s < kStringCount; ++s) {
      const Rect above = layout.Name(s - 1), row = layout.Name(s);
      EXPECT_EQ(row.y - (above.y + above.height), SentNotesLayout::kRowGap) << "row " << s;
      EXPECT_GE(row.height, m.lineHeight);
      EXPECT_EQ(layout.Cell(7, s).y, row.y);
      EXPECT_EQ(layout.Cell(7, s).height, row.height);
    }
    int column = 99, string = 99;
    ASSERT_TRUE(layout.HitTest(1, layout.Name(3).y + 1, &column, &string));
    EXPECT_EQ(column, -1) << "a string's name";
    EXPECT_EQ(string, 3);
    ASSERT_TRUE(layout.HitTest(last.x + last.width - 1, last.y, &column, &string));
    EXPECT_EQ(column, SentNotes::kNewest);
    EXPECT_EQ(string, kStringCount - 1);
    EXPECT_FALSE(layout.HitTest(m.nameWidth + 1, 1, &column, &string)) << "between columns";
    EXPECT_FALSE(layout.HitTest(w, 1, &column, &string)) << "past the right";
  }
}

std::vector<SentChord> TakeAll(ChordQueue& queue) {
  std::vector<SentChord> taken;
  queue.Take([&](const SentChord& chord) { taken.push_back(chord); });
  return taken;
}

// The chords go from the worker to the window in order; the first one since
// the window last took them wakes it, and only that one; of more than the
// grid shows, the newest it shows.
TEST(ChordQueue, HandsOverTheNewestChordsAndWakesTheWindowOnce) {
  const struct {
    const char* what;
    int put;
    int firstTaken;  // the report the window takes first
  } cases[] = {{"none", 0, 0},
               {"one", 1, 0},
               {"as many as the grid shows", ChordQueue::kKeep, 0},
               {"one more", ChordQueue::kKeep + 1, 1},
               {"more than the ring holds", 1000, 1000 - ChordQueue::kKeep}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChordQueue queue;
    int wakes = 0;
    for (int i = 0; i < c.put; ++i) wakes += queue.Put(Chord({i % 25, i / 25 % 25, kNoFret}));
    EXPECT_EQ(wakes, c.put > 0 ? 1 : 0);
    const std::vector<SentChord> taken = TakeAll(queue);
    ASSERT_EQ(static_cast<int>(taken.size()), c.put - c.firstTaken);
    for (std::size_t i = 0; i < taken.size(); ++i) {
      const int report = c.firstTaken + static_cast<int>(i);
      EXPECT_EQ(taken[i], Chord({report % 25, report / 25 % 25, kNoFret})) << report;
    }
    EXPECT_TRUE(TakeAll(queue).empty()) << "nothing twice";
    EXPECT_TRUE(queue.Put(Chord({3}))) << "the next chord wakes the window again";
    EXPECT_FALSE(queue.Put(Chord({4})));
    EXPECT_EQ(TakeAll(queue), (std::vector<SentChord>{Chord({3}), Chord({4})}));
  }
}

// A worker putting without pause while the window takes: every chord taken
// is one that was put, in order, the last one is taken, and a chord put
// after the window took is never left unannounced.
TEST(ChordQueue, TakesInOrderWhileTheWorkerPuts) {
  ChordQueue queue;
  constexpr int kReports = 200000;
  std::atomic<bool> announced{false};
  std::thread worker([&] {
    for (int i = 0; i < kReports; ++i)
      if (queue.Put(Chord({i % 25, i / 25 % 25, i / 625 % 25, i / 15625 % 25}))) announced = true;
  });
  int last = -1;
  bool inOrder = true;
  auto take = [&] {
    queue.Take([&](const SentChord& chord) {
      const int report =
          chord.frets[0] + 25 * chord.frets[1] + 625 * chord.frets[2] + 15625 * chord.frets[3];
      inOrder = inOrder && report > last;
      last = report;
    });
  };
  while (last < kReports - 1) {
    if (announced.exchange(false)) take();
    std::this_thread::yield();
    if (!worker.joinable()) break;
    if (last >= kReports - 1) break;
  }
  worker.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(last, kReports - 1) << "the last chord taken";
}

}  // namespace
