/*
 * Works out from the notes a guitar sends which channel carries each string, how the strings are
 * tuned and how softly each is played. In the first step every counted note updates its channel's
 * lowest and highest note, and DecideStrings then judges all channels afresh. Once six channels in
 * a row are known, StartSoftness may open the second step, which relies on the first channel and
 * tuning found so far and keeps each string's softest velocity. Cell, Message and DoneMessage put
 * the state into words and change nothing.
 */
#include "GuitarLearning.h"

#include <algorithm>
#include <cstdlib>

#include "NoteName.h"

namespace {

std::string Number(int value) { return std::to_string(value); }

// Numbers as bits, bit 0 is 1: "1–3, 5".
std::string NumberList(std::uint32_t bits) {
  std::string text;
  for (int i = 0; i < 32; ++i) {
    if (!(bits & (1u << i))) continue;
    // Finds the end of a run of set bits. For bits 0, 1, 2 and 4, i = 0 reaches last = 2 and gives
    // "1–3"; bit 4 then adds ", 5".
    int last = i;
    while (last + 1 < 32 && (bits & (1u << (last + 1)))) ++last;
    if (!text.empty()) text += ", ";
    text += Number(i + 1);
    if (last > i) text += "\u2013" + Number(last + 1);
    // The loop's own ++i then steps past the run.
    i = last;
  }
  return text;
}

// Different notes an octave apart or more, all on one channel, are strings
// sent on one channel, not one string fretted by mistake.
constexpr int kOneChannelNotes = 4;

// Has no full stop: Message shows it as it stands, while DoneMessage adds one.
const char kOneChannel[] =
    "Your guitar sends every string on one channel: switch it to one channel per string";

}  // namespace

// Keeps a channel's lowest and highest note at most kMaxFret apart, as on one string. A note below
// the lowest passes the first test and is judged by the second. The first note on a channel always
// fits.
bool WithinFrets(const ChannelNotes& counted, int note) {
  if (counted.lowest == kNoNote) return true;
  return note - counted.lowest <= kMaxFret && counted.highest - note <= kMaxFret;
}

LearnedStrings::LearnedStrings() {
  std::fill(tuning, tuning + kStringCount, kNoNote);
  // Channels are stored counted from 1, so 0 means no channel.
  std::fill(channel, channel + kStringCount, 0);
}

// Judges everything heard so far and keeps nothing between calls, so an early guess can be
// replaced as more strings come. `current` is the first channel to prefer when two fit equally
// well.
LearnedStrings DecideStrings(const ChannelNotes channels[kChannelCount], int current) {
  LearnedStrings learned;
  int count = 0, low = -1, high = -1;
  for (int c = 0; c < kChannelCount; ++c) {
    if (channels[c].lowest == kNoNote) continue;
    learned.channels |= 1u << c;
    ++count;
    if (low < 0) low = c;
    high = c;
  }
  if (count == 0) return learned;
  // Both conditions are needed: several notes close together, or two notes an octave apart, may
  // still come from one string.
  if (count == 1 && channels[low].distinct >= kOneChannelNotes &&
      channels[low].highest - channels[low].lowest >= 12) {
    learned.verdict = LearnedStrings::Verdict::OneChannel;
    return learned;
  }
  // Six strings span at most six channels, so channels 3 and 9 can't belong to one guitar.
  // Channels heard are never taken back, so this verdict stays until learning starts over.
  if (count > kStringCount || high - low >= kStringCount) {
    learned.verdict = LearnedStrings::Verdict::NotInARow;
    return learned;
  }
  // First channels as the player counts them, from 1: each must hold every
  // channel heard among its six.
  int first = 0;
  long best = 0;
  // `low` and `high` count from 0, first channels from 1. With channels 11 to 13 heard, low is 10
  // and high is 12: the first channel lies between 13 - 5 = 8 and 11, within the limits allowed.
  const int from = std::max(kMinFirstChannel, high + 1 - (kStringCount - 1));
  const int to = std::min(low + 1, kMaxFirstChannel);
  for (int candidate = from; candidate <= to; ++candidate) {
    long distance = 0;
    for (int c = low; c <= high; ++c) {
      if (channels[c].lowest == kNoNote) continue;
      // Adds up how many semitones each lowest note lies from the standard tuning of the string it
      // would be. The candidate with the smallest sum wins, which places the strings even while
      // some are unheard.
      distance += std::labs(static_cast<long>(channels[c].lowest) -
                            kStandardTuning[StringOfChannel(c, candidate)]);
    }
    // On a tie the lower candidate stays, unless the later one is `current`.
    if (first == 0 || distance < best || (distance == best && candidate == current)) {
      first = candidate;
      best = distance;
    }
  }
  learned.firstChannel = first;
  for (int c = low; c <= high; ++c) {
    if (channels[c].lowest == kNoNote) continue;
    const int string = StringOfChannel(c, first);
    // The lowest note heard stands for the open string, so a fretted note is corrected once the
    // open one is played.
    learned.tuning[string] = channels[c].lowest;
    learned.channel[string] = c + 1;
    ++learned.heard;
  }
  // Six channels within a span of six leave no gap, so only one first channel was possible. With
  // fewer, the verdict stays as it began and the tuning is provisional.
  if (count == kStringCount) learned.verdict = LearnedStrings::Verdict::Complete;
  return learned;
}

// One below the softest pick, kept within 0 to 126: a softest of 40 gives 39, and 1 gives 0.
int LearnedMinVelocity(int softest) { return std::clamp(softest - 1, 0, 126); }

std::string ChannelList(std::uint32_t channels) { return NumberList(channels & 0xFFFF); }

// The first channel given here only settles ties in DecideStrings; it doesn't outweigh a better
// match.
GuitarLearner::GuitarLearner(int firstChannel) : m_current(ClampFirstChannel(firstChannel)) {
  std::fill(m_softest, m_softest + kStringCount, kNoNote);
}

void GuitarLearner::Hear(const HeardNote& note) {
  if (m_step == Step::Strings) {
    HearString(note);
  } else {
    HearSoftness(note);
  }
}

void GuitarLearner::HearString(const HeardNote& note) {
  const int c = note.channel & 0x0F;
  const int n = note.note & 0x7F;
  using Verdict = LearnedStrings::Verdict;
  // Learning cannot finish: what comes later changes nothing.
  if (m_strings.verdict == Verdict::OneChannel) return;
  // Uses the verdict from the notes before this one. Channels of the guitar go on counting, so a
  // lower note can still correct a string's tuning.
  if (m_strings.verdict == Verdict::Complete && !(m_strings.channels & (1u << c))) {
    // The guitar is known: another source's notes change nothing.
    m_notCounted = "Notes on channel " + Number(c + 1) + " are not the guitar's (channels " +
                   ChannelList(m_strings.channels) + "): not counted.";
    return;
  }
  ChannelNotes& counted = m_channels[c];
  if (!WithinFrets(counted, n)) {
    // Names the note that rules this one out: a note above the lowest can only be too far from the
    // lowest, one below it only too far from the highest.
    const int other = n > counted.lowest ? counted.lowest : counted.highest;
    m_notCounted = NoteNameOf(n) + " on channel " + Number(c + 1) + " is more than " +
                   Number(kMaxFret) + " frets from " + NoteNameOf(other) +
                   ", heard there before: not on one string, not counted.";
    return;
  }
  // A counted note takes back the last refusal, which Message would otherwise go on showing before
  // the progress.
  m_notCounted.clear();
  counted.lowest = counted.lowest == kNoNote ? n : std::min(counted.lowest, n);
  counted.highest = counted.highest == kNoNote ? n : std::max(counted.highest, n);
  // Repeats of a note don't raise `distinct`, so plucking one string over and over never looks
  // like several strings on one channel.
  if (!m_notes[c].test(n)) {
    m_notes[c].set(n);
    ++counted.distinct;
  }
  m_strings = DecideStrings(m_channels, m_current);
}

void GuitarLearner::HearSoftness(const HeardNote& note) {
  const int c = note.channel & 0x0F;
  const int n = note.note & 0x7F;
  const int string = StringOfChannel(c, m_strings.firstChannel);
  if (string < 0) {
    m_notCounted = "Notes on channel " + Number(c + 1) + ", which is not a string: not counted.";
    return;
  }
  const int open = m_strings.tuning[string];
  // A note the string can't produce is refused, so that it doesn't lower the string's softest
  // velocity.
  if (n < open || n > open + kMaxFret) {
    m_notCounted = NoteNameOf(n) + " is outside the frets of string " + Number(string + 1) + " (" +
                   NoteNameOf(open) + " to " + NoteNameOf(open + kMaxFret) + "): not counted.";
    return;
  }
  m_notCounted.clear();
  const int velocity = note.velocity;
  // Keeps the minimum, so louder picks after a soft one change nothing.
  m_softest[string] =
      m_softest[string] == kNoNote ? velocity : std::min(m_softest[string], velocity);
}

// Opens the second step only from a complete first one, since HearSoftness needs a first channel
// and an open note for each string. Otherwise it returns false and changes nothing.
bool GuitarLearner::StartSoftness() {
  if (m_step != Step::Strings || m_strings.verdict != LearnedStrings::Verdict::Complete)
    return false;
  m_step = Step::Softness;
  m_notCounted.clear();
  return true;
}

int GuitarLearner::MinVelocity(int string) const {
  // A string not picked yet gives kNoNote rather than 0, because 0 is a minimum that can be
  // learned.
  if (string < 0 || string >= kStringCount || m_softest[string] == kNoNote) return kNoNote;
  return LearnedMinVelocity(m_softest[string]);
}

int GuitarLearner::Picked() const {
  return static_cast<int>(std::count_if(m_softest, m_softest + kStringCount,
                                        [](int softest) { return softest != kNoNote; }));
}

std::string GuitarLearner::StepText() const {
  return m_step == Step::Strings ? "Play each open string once"
                                 : "Now pick each string as softly as you still want it heard";
}

std::string GuitarLearner::Cell(int string) const {
  if (string < 0 || string >= kStringCount) return {};
  if (m_step == Step::Softness) {
    if (m_softest[string] == kNoNote) return {};
    return "softest " + Number(m_softest[string]) + "\nmin " + Number(MinVelocity(string));
  }
  if (m_strings.tuning[string] == kNoNote) return {};
  // The line break parts the cell's two facts, as in "channel 11\ne1".
  return "channel " + Number(m_strings.channel[string]) + "\n" +
         NoteNameOf(m_strings.tuning[string]);
}

std::string GuitarLearner::Message() const {
  // A refused note comes before the progress, so the player learns why nothing moved.
  if (!m_notCounted.empty()) return m_notCounted;
  if (m_step == Step::Softness)
    return Number(Picked()) + " of " + Number(kStringCount) + " strings picked.";
  switch (m_strings.verdict) {
    case LearnedStrings::Verdict::OneChannel:
      return kOneChannel;
    case LearnedStrings::Verdict::NotInARow:
      return "Notes came on channels " + ChannelList(m_strings.channels) +
             ": a guitar sends its strings on six channels in a row. Cancel, and learn again "
             "with only the guitar playing.";
    case LearnedStrings::Verdict::Complete:
      return "First channel " + Number(m_strings.firstChannel) +
             " and the six tunings are set. Next: each string's softest note.";
    case LearnedStrings::Verdict::Listening:
      break;
  }
  // Reached while still listening: silent until a string is heard, then counts them.
  if (m_strings.heard == 0) return {};
  return Number(m_strings.heard) + " of " + Number(kStringCount) + " strings heard.";
}

// The words for ending now. A complete first step returns nothing, even if the second was left
// halfway; a partial one names the strings that were learned.
std::string GuitarLearner::DoneMessage() const {
  switch (m_strings.verdict) {
    case LearnedStrings::Verdict::Complete:
      return {};
    case LearnedStrings::Verdict::OneChannel:
      return std::string("Nothing was learned. ") + kOneChannel + ".";
    case LearnedStrings::Verdict::NotInARow:
      return "Nothing was learned: the notes came on channels " + ChannelList(m_strings.channels) +
             ", not six in a row.";
    case LearnedStrings::Verdict::Listening:
      break;
  }
  if (m_strings.heard == 0) return "Nothing was learned: no string was heard.";
  std::uint32_t strings = 0;
  // Bit s stands for string s + 1, the numbering NumberList prints: strings 1, 2 and 4 read "1–2,
  // 4".
  for (int s = 0; s < kStringCount; ++s)
    if (m_strings.tuning[s] != kNoNote) strings |= 1u << s;
  return "Only " + Number(m_strings.heard) + " of " + Number(kStringCount) +
         " strings were heard: learned string" + (m_strings.heard == 1 ? "" : "s") + " " +
         NumberList(strings) + " (first channel " + Number(m_strings.firstChannel) +
         "); the others are as they were.";
}
