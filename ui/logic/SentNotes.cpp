/*
 * Keeps the newest chords in a ring and works out where each string's name and frets are drawn and
 * which of them a point falls on. Columns count from the oldest chord at 0 to the newest, whatever
 * its place in the ring. Cell rectangles are derived from Column and Row, and HitTest asks those
 * same rectangles, so drawing and pointing agree.
 */
#include "SentNotes.h"

#include <algorithm>

SentNotes::SentNotes() {
  SentChord empty;
  empty.frets.fill(kNoFret);
  m_chords.fill(empty);
}

void SentNotes::Add(const SentChord& chord) {
  // `m_first` is the oldest chord's place: the new one overwrites it, and the step that follows
  // makes the next oldest column 0.
  m_chords[m_first] = chord;
  m_first = (m_first + 1) % kColumns;
  ++m_added;
}

int SentNotes::Fret(int column, int string) const {
  if (column < 0 || column >= kColumns || string < 0 || string >= kStringCount) return kNoFret;
  return m_chords[(m_first + column) % kColumns].frets[string];
}

std::string SentNotes::Text(int column, int string) const {
  const int fret = Fret(column, string);
  // Only what the engine plays: a fret 0 to 24.
  if (fret < 0 || fret > kMaxFret) return std::string();
  return std::to_string(fret);
}

void SentNotesLayout::MinSize(const Metrics& m, int* width, int* height) {
  *width = m.nameWidth + SentNotes::kColumns * (m.gap + m.cellWidth);
  *height = kStringCount * m.lineHeight + (kStringCount - 1) * kRowGap;
}

SentNotesLayout::SentNotesLayout(const Metrics& m, int width, int height)
    : m_metrics(m), m_width(width), m_height(height) {
  int minWidth, minHeight;
  MinSize(m, &minWidth, &minHeight);
  // Raised to the minimum, so the extra room that Column and Row share out is never negative.
  m_width = std::max(width, minWidth);
  m_height = std::max(height, minHeight);
}

int SentNotesLayout::Column(int column) const {
  int minWidth, minHeight;
  MinSize(m_metrics, &minWidth, &minHeight);
  const int extra = m_width - minWidth;
  // Each column's share of the extra room, spread so that the shares add
  // up to it exactly.
  const int before = static_cast<int>(static_cast<long long>(extra) * column / SentNotes::kColumns);
  return m_metrics.nameWidth + m_metrics.gap + column * (m_metrics.cellWidth + m_metrics.gap) +
         before;
}

int SentNotesLayout::Row(int string) const {
  int minWidth, minHeight;
  MinSize(m_metrics, &minWidth, &minHeight);
  const int extra = m_height - minHeight;
  // Rounding the running total rather than each share loses no pixel: 10 extra over six strings
  // puts 0, 1, 3, 5, 6 and 8 before the rows, and the last row reaches the bottom at 10. The wide
  // type keeps the product from overflowing.
  const int before = static_cast<int>(static_cast<long long>(extra) * string / kStringCount);
  return string * (m_metrics.lineHeight + kRowGap) + before;
}

SentNotesLayout::Rect SentNotesLayout::Name(int string) const {
  const int top = Row(string);
  // A row ends one gap above the next, so it takes in its share of the extra height.
  const int bottom = string + 1 < kStringCount ? Row(string + 1) - kRowGap : m_height;
  return Rect{0, top, m_metrics.nameWidth, bottom - top};
}

SentNotesLayout::Rect SentNotesLayout::Cell(int column, int string) const {
  const Rect row = Name(string);
  const int left = Column(column);
  const int right = column + 1 < SentNotes::kColumns ? Column(column + 1) - m_metrics.gap : m_width;
  return Rect{left, row.y, right - left, row.height};
}

bool SentNotesLayout::HitTest(int x, int y, int* column, int* string) const {
  for (int s = 0; s < kStringCount; ++s) {
    if (Name(s).Contains(x, y)) {
      *column = -1;
      *string = s;
      return true;
    }
    for (int t = 0; t < SentNotes::kColumns; ++t) {
      if (Cell(t, s).Contains(x, y)) {
        *column = t;
        *string = s;
        return true;
      }
    }
  }
  // A point in no rectangle, such as one in a gap between rows, leaves `column` and `string`
  // untouched.
  return false;
}
