/*
 * Feeds byte chunks to a MidiStream and compares the messages it hands to the callback, written as
 * hex text, with those expected. The stream keeps its state between calls, so a message, a running
 * status or a SysEx may span chunks; each row and test therefore starts with a new stream. System
 * messages are expected to yield nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MidiStream.h"
#include "support/Hex.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct StreamCase {
  const char* what;
  std::vector<Bytes> chunks;  // as they arrive, one call each
  std::vector<std::string> messages;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.what; }

class MidiStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(MidiStreamTest, CutsWholeChannelMessages) {
  const StreamCase& c = GetParam();
  MidiStream stream;
  std::vector<std::string> got;
  for (const Bytes& chunk : c.chunks) {
    // The bytes become text inside the callback, so the test does not depend on the pointer
    // staying valid after it returns.
    stream.Feed(chunk.data(), chunk.size(), [&](const unsigned char* bytes, std::size_t size) {
      got.push_back(HexBytes(bytes, size));
    });
  }
  EXPECT_EQ(got, c.messages) << c.what;
}

// 5000 data bytes after 0xF0, then 3000 more in a second chunk, and no 0xF7 anywhere: only the
// note's status byte, 0x90, can end the SysEx.
std::vector<Bytes> EndlessSysExThenNote() {
  Bytes sysEx{0xF0};
  sysEx.insert(sysEx.end(), 5000, 0x11);
  return {sysEx, Bytes(3000, 0x22), {0x90, 0x45, 0x64}};
}

// Under running status each message comes out with its status put back: 90 45 64 47 64 gives 90 45
// 64 and 90 47 64. Real-time bytes such as F8 leave a message in progress alone, but F0, F2 and F6
// drop the status, so data bytes after them yield nothing until a new status comes.
const StreamCase kStreamCases[] = {
    {"one note-on", {{0x90, 0x45, 0x64}}, {"90 45 64"}},
    {"running status in one chunk",
     {{0x90, 0x45, 0x64, 0x47, 0x64, 0x45, 0x00}},
     {"90 45 64", "90 47 64", "90 45 00"}},
    {"running status across chunks", {{0x91, 0x3C, 0x50}, {0x3E, 0x50}}, {"91 3C 50", "91 3E 50"}},
    {"a message split across chunks", {{0x92}, {0x3C}, {0x50}}, {"92 3C 50"}},
    {"real-time bytes inside a message", {{0x90, 0xF8, 0x45, 0xFE, 0x64}}, {"90 45 64"}},
    {"a truncated SysEx, then a note", {{0xF0, 0x01, 0x02}, {0x90, 0x45, 0x64}}, {"90 45 64"}},
    {"a truncated SysEx and a note in one chunk",
     {{0xF0, 0x01, 0x02, 0x90, 0x45, 0x64}},
     {"90 45 64"}},
    {"an endless SysEx, then a note", EndlessSysExThenNote(), {"90 45 64"}},
    {"a whole SysEx is skipped",
     {{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, {0x80, 0x45, 0x00}},
     {"80 45 00"}},
    {"a SysEx split across chunks", {{0xF0, 0x01}, {0x02, 0xF7}, {0x90, 0x40, 0x10}}, {"90 40 10"}},
    {"a SysEx cancels the running status",
     {{0x90, 0x45, 0x64, 0xF0, 0x01, 0xF7, 0x47, 0x64}},
     {"90 45 64"}},
    {"stray data bytes with no status", {{0x45, 0x64}, {0x90, 0x45, 0x64}}, {"90 45 64"}},
    {"a message cut short by the next status", {{0x90, 0x45, 0x80, 0x45, 0x00}}, {"80 45 00"}},
    {"program change takes one data byte", {{0xC0, 0x05, 0x06}}, {"C0 05", "C0 06"}},
    {"channel pressure takes one data byte", {{0xD1, 0x40, 0x41}}, {"D1 40", "D1 41"}},
    {"song position and its data are skipped",
     {{0x90, 0x45, 0x64, 0xF2, 0x10, 0x20, 0x47, 0x64}},
     {"90 45 64"}},
    {"time code quarter frame is skipped", {{0xF1, 0x31, 0x90, 0x45, 0x64}}, {"90 45 64"}},
    {"tune request ends a message in progress", {{0x90, 0x45, 0xF6, 0x64}}, {}},
    {"pitch bend passes as a whole message", {{0xE0, 0x00, 0x40}}, {"E0 00 40"}},
};

INSTANTIATE_TEST_SUITE_P(Table, MidiStreamTest, ::testing::ValuesIn(kStreamCases));

TEST(MidiStream, ResetForgetsTheRunningStatus) {
  MidiStream stream;
  std::vector<std::string> got;
  auto take = [&](const unsigned char* bytes, std::size_t size) {
    got.push_back(HexBytes(bytes, size));
  };
  // The reset falls inside a message. Were the half message kept, 64 would complete 90 45 64; were
  // only the status kept, the next two bytes would come out as 90 64 47. An empty result shows
  // that both are forgotten.
  const Bytes first{0x90, 0x45};
  stream.Feed(first.data(), first.size(), take);
  stream.Reset();
  const Bytes rest{0x64, 0x47, 0x64};
  stream.Feed(rest.data(), rest.size(), take);
  EXPECT_TRUE(got.empty());
}

}  // namespace
