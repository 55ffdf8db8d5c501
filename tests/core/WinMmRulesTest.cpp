/*
 * Checks the rules for Windows MIDI devices without opening one: tables cover how device names are
 * converted and numbered and how packed input messages are split into bytes. The rest checks a
 * fixed pool of buffers that are lent by index and handed back. The pool is first stepped through
 * on one thread, then shared between a sender and a second thread that plays the device, with an
 * event ring carrying the indexes from one to the other.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "EventRing.h"
#include "HeaderPool.h"
#include "WinMmRules.h"

namespace {

using Names = std::vector<std::string>;

// Broken surrogates must not spoil the rest of the name: each lone one becomes the replacement
// character, bytes EF BF BD, and the x after it is kept.
TEST(WinMmNames, Utf16BecomesUtf8) {
  const struct {
    std::u16string text;
    std::size_t size;  // units read at most
    std::string utf8;
    const char* what;
  } cases[] = {
      {u"USB Guitar", 32, "USB Guitar", "ASCII"},
      {u"Gitarre \u00fc\u20ac", 32, "Gitarre \xc3\xbc\xe2\x82\xac", "two- and three-byte letters"},
      {u"\U0001F3B8 Strat", 32, "\xf0\x9f\x8e\xb8 Strat", "a surrogate pair"},
      {std::u16string(u"In\0side", 7), 32, "In", "a NUL ends the name"},
      {u"Abcdef", 3, "Abc", "no NUL within the size"},
      {std::u16string(1, u'\xD83C') + u"x", 32, "\xef\xbf\xbdx", "a lone high surrogate"},
      {std::u16string(1, u'\xDF38') + u"x", 32, "\xef\xbf\xbdx", "a lone low surrogate"},
      {std::u16string(1, u'\xD83C'), 1, "\xef\xbf\xbd", "a high surrogate cut off by the size"},
  };
  for (const auto& c : cases) {
    std::u16string text = c.text;
    // Fills short texts with NULs so that reading up to the size stays inside the string. Longer
    // text is left whole, so Abcdef with size 3 really has letters beyond the limit that must not
    // be read.
    text.resize(std::max(text.size(), c.size), u'\0');
    EXPECT_EQ(Utf8FromUtf16(text.data(), c.size), c.utf8) << c.what;
  }
}

// The prefix counts only at the start and only as digits, a dash and a space with a name behind
// them. "2- " stays as it is, since removing the prefix would leave an empty name.
TEST(WinMmNames, CopyNumbersAreTheWindowsPrefix) {
  const struct {
    const char* name;
    const char* without;
  } cases[] = {
      {"2- USB Guitar", "USB Guitar"},
      {"12- USB Guitar", "USB Guitar"},
      {"USB Guitar", "USB Guitar"},
      {"2-USB Guitar", "2-USB Guitar"},
      {"2- ", "2- "},
      {"- USB Guitar", "- USB Guitar"},
      {"Guitar 2- x", "Guitar 2- x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutCopyNumber(c.name), c.without) << c.name;
}

// The first device with a name keeps it, and later ones get the lowest number from 2 that is free
// in the whole list, including entries further on. The number belongs to the name without its
// prefix, so a second "2- USB Guitar" becomes "3- USB Guitar" and not "2- 2- USB Guitar".
TEST(WinMmNames, EveryListedNameOpensOneDevice) {
  const struct {
    Names raw;
    Names listed;
    const char* what;
  } cases[] = {
      {{"Guitar - in", "Receiver - out"}, {"Guitar - in", "Receiver - out"}, "all different"},
      {{"Receiver - in", "Receiver - in", "Receiver - in"},
       {"Receiver - in", "2- Receiver - in", "3- Receiver - in"},
       "one name three times, numbered as Windows numbers"},
      {{"USB Guitar", "2- USB Guitar"}, {"USB Guitar", "2- USB Guitar"}, "numbered by Windows"},
      {{"USB Guitar", "2- USB Guitar", "USB Guitar"},
       {"USB Guitar", "2- USB Guitar", "3- USB Guitar"},
       "a number Windows gave is not given again"},
      {{"USB Guitar", "USB Guitar", "2- USB Guitar"},
       {"USB Guitar", "3- USB Guitar", "2- USB Guitar"},
       "nor one Windows gives further on"},
      {{"2- USB Guitar", "2- USB Guitar"}, {"2- USB Guitar", "3- USB Guitar"}, "numbered twice"},
      {{}, {}, "no devices"},
  };
  for (const auto& c : cases) EXPECT_EQ(UniqueDeviceNames(c.raw), c.listed) << c.what;
}

// The status is the lowest byte and the data bytes follow upwards, so 0x00644091 is 91 40 64. Data
// bytes keep only seven bits, which turns FF into 7F, and the top byte is ignored. A size of 0
// means that there is nothing to play.
TEST(WinMmInput, ChannelMessagesAreUnpacked) {
  const struct {
    std::uint32_t packed;
    std::vector<unsigned char> bytes;
    const char* what;
  } cases[] = {
      {0x00644091, {0x91, 0x40, 0x64}, "a note on, channel 2"},
      {0x00004080, {0x80, 0x40, 0x00}, "a note off"},
      {0x000005CC, {0xCC, 0x05}, "a program change carries one data byte"},
      {0x000030D3, {0xD3, 0x30}, "so does channel pressure"},
      {0x004000E0, {0xE0, 0x00, 0x40}, "pitch bend"},
      {0x12FFFF90, {0x90, 0x7F, 0x7F}, "high bits are not data"},
      {0x000000F8, {}, "a clock tick is not played"},
      {0x000000F0, {}, "nor the start of a SysEx"},
      {0x00000040, {}, "a data byte alone is no message"},
  };
  for (const auto& c : cases) {
    unsigned char bytes[3] = {};
    const std::size_t size = UnpackChannelMessage(c.packed, bytes);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + size), c.bytes) << c.what;
  }
}

TEST(HeaderPool, BuffersAreTakenInTurnUntilNoneIsLeft) {
  HeaderPool<3> pool;
  EXPECT_EQ(pool.Take(), 0);
  EXPECT_EQ(pool.Take(), 1);
  EXPECT_TRUE(pool.Give(0));
  EXPECT_EQ(pool.Take(), 2) << "the next in turn, not the one just given back";
  EXPECT_EQ(pool.Take(), 0);
  EXPECT_EQ(pool.Taken(), 3u);
  EXPECT_EQ(pool.Take(), HeaderPool<3>::kNone) << "every buffer with the device";
  EXPECT_TRUE(pool.Give(1));
  EXPECT_EQ(pool.Take(), 1);

  // Three buffers have the indexes 0 to 2, so 3 is the first one outside.
  EXPECT_FALSE(pool.Give(3)) << "out of range";
  EXPECT_TRUE(pool.Give(2));
  EXPECT_FALSE(pool.Give(2)) << "given back twice";
  // The refused calls must not lower the count: only buffer 2 came back, and 0 and 1 are still
  // out.
  EXPECT_EQ(pool.Taken(), 2u);
  pool.Clear();
  EXPECT_EQ(pool.Taken(), 0u);
  EXPECT_FALSE(pool.Give(0)) << "a device closed gave them all back";
}

// A sender and a device that gives each buffer back on its own thread, as
// the driver's callback does: nothing is lost or given twice, and a sender
// that finds the device holding every buffer goes without.
TEST(HeaderPool, ASenderAndADeviceThreadShareIt) {
  constexpr int kMessages = 200000;
  HeaderPool<8> pool;
  EventRing<int, 16> withDevice;  // more room than buffers: never refuses
  std::atomic<bool> sent{false};
  std::atomic<int> givenBack{0};
  std::thread device([&] {
    // The order of the two tests matters. The flag is set after the last push, so once it reads
    // true, an empty ring means that no index is left. Looking at the ring first could miss one
    // pushed in between.
    while (!sent.load() || !withDevice.Empty()) {
      withDevice.PopAll([&](int index) {
        if (pool.Give(static_cast<std::size_t>(index))) givenBack.fetch_add(1);
      });
    }
  });
  int taken = 0;
  int without = 0;
  for (int i = 0; i < kMessages; ++i) {
    const int index = pool.Take();
    // Running out is a normal result here: the message is counted as gone without and not tried
    // again, so taken and without must add up to the number of messages.
    if (index == HeaderPool<8>::kNone) {
      ++without;
      continue;
    }
    ++taken;
    ASSERT_TRUE(withDevice.Push(index));
  }
  sent.store(true);
  // The counts below are final only once the device thread has ended.
  device.join();
  EXPECT_EQ(taken + without, kMessages);
  EXPECT_EQ(givenBack.load(), taken) << "each buffer taken was given back once";
  EXPECT_EQ(pool.Taken(), 0u);
}

}  // namespace
