#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Guitar.h"

// One chord report of the engine: the fret played on each string (index 0
// is string 1, the highest), or kNoFret for a string not in the chord.
struct SentChord {
  std::array<int, kStringCount> frets;

  static SentChord Of(const int frets[kStringCount]) {
    SentChord chord;
    for (int s = 0; s < kStringCount; ++s) chord.frets[s] = frets[s];
    return chord;
  }
  bool operator==(const SentChord& other) const { return frets == other.frets; }
};

// The chords the sent notes grid shows: the last kColumns reports, column 0
// the oldest and the last column the newest. Each new report moves every
// column one to the left.
class SentNotes {
 public:
  static constexpr int kColumns = 26;
  static constexpr int kNewest = kColumns - 1;

  SentNotes();

  void Add(const SentChord& chord);
  // The fret shown at (`column`, `string`), or kNoFret for an empty cell.
  int Fret(int column, int string) const;
  // What that cell reads: the fret's number, or nothing.
  std::string Text(int column, int string) const;
  // Counts the reports added: what is shown changed when it did.
  std::uint64_t Added() const { return m_added; }

 private:
  std::array<SentChord, kColumns> m_chords;  // a ring: m_first is column 0
  int m_first = 0;
  std::uint64_t m_added = 0;
};

// Where the grid places its texts in the room it has: a column of string
// names, then kColumns columns of frets, one row per string. Every column of
// frets is as wide as the widest fret in the newest column's font, a gap
// apart; the names' column as wide as the widest name. Room beyond that is
// shared out evenly among the fret columns and among the rows. Pixels of one
// kind throughout (the toolkit's logical pixels).
struct SentNotesLayout {
  struct Metrics {
    int nameWidth = 0;  // the widest string name
    int cellWidth = 0;  // the widest fret, in the newest column's font
    int lineHeight = 0;
    int gap = 0;  // between columns: a digit's width
  };
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect& o) const {
      return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool Contains(int px, int py) const {
      return px >= x && px < x + width && py >= y && py < y + height;
    }
  };
  static constexpr int kRowGap = 1;

  // The smallest room the grid shows whole in.
  static void MinSize(const Metrics& m, int* width, int* height);
  // Laid out in `width` by `height` (no less than MinSize).
  SentNotesLayout(const Metrics& m, int width, int height);

  // The string name of a row, and a cell of the frets (column 0 the oldest).
  Rect Name(int string) const;
  Rect Cell(int column, int string) const;
  // What lies at a point: a string's name (*column is -1), a cell, or
  // nothing (false).
  bool HitTest(int x, int y, int* column, int* string) const;

 private:
  Metrics m_metrics;
  int m_width, m_height;
  int Column(int column) const;  // the x where a fret column begins
  int Row(int string) const;     // the y where a row begins
};
