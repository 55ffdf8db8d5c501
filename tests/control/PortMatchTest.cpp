// A stored port name found again among the listed ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PortMatch.h"

namespace {

struct MatchCase {
  std::vector<const char*> listed;
  const char* stored;
  int match;
  PortNaming naming = PortNaming::Linux;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << '"' << c.stored << '"'; }

class PortMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PortMatchTest, FindsTheStoredPort) {
  const std::vector<std::string> names(GetParam().listed.begin(), GetParam().listed.end());
  EXPECT_EQ(MatchPort(names, GetParam().stored, GetParam().naming), GetParam().match);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PortMatchTest,
    ::testing::Values(
        // JACK names: exact, then ignoring case; an exact name wins over an
        // earlier one that differs only in case.
        MatchCase{{"Guitar A:guitar", "Guitar B:guitar"}, "Guitar B:guitar", 1},
        MatchCase{{"Guitar A:guitar", "Guitar B:guitar"}, "GUITAR b:GUITAR", 1},
        MatchCase{{"testreceiver:in", "TestReceiver:in"}, "TestReceiver:in", 1},
        MatchCase{{"testreceiver:in", "TestReceiver:in"}, "TESTRECEIVER:IN", 0},
        MatchCase{{"Guitar A:guitar"}, "Unplugged:guitar", -1},
        MatchCase{{"Guitar A:guitar"}, "", -1}, MatchCase{{}, "Guitar A:guitar", -1},
        // ALSA names: the device came back under other client numbers.
        MatchCase{{"Midi Through:Midi Through Port-0 14:0", "USB Guitar:USB Guitar MIDI 1 28:0"},
                  "USB Guitar:USB Guitar MIDI 1 24:0",
                  1},
        MatchCase{{"USB Guitar:USB Guitar MIDI 1 28:0"}, "usb guitar:USB GUITAR MIDI 1 24:0", 0},
        // Two devices of the same name: the one with the stored numbers,
        // else the first.
        MatchCase{{"USB Guitar:USB Guitar MIDI 1 28:0", "USB Guitar:USB Guitar MIDI 1 24:0"},
                  "USB Guitar:USB Guitar MIDI 1 24:0",
                  1},
        MatchCase{{"USB Guitar:USB Guitar MIDI 1 28:0", "USB Guitar:USB Guitar MIDI 1 32:0"},
                  "USB Guitar:USB Guitar MIDI 1 24:0",
                  0},
        // Another port of the same device is not the stored one, and a
        // name without numbers is never matched by dropping them.
        MatchCase{{"USB Guitar:USB Guitar MIDI 2 28:1"}, "USB Guitar:USB Guitar MIDI 1 24:0", -1},
        MatchCase{{"USB Guitar:USB Guitar MIDI 1 28:0"}, "USB Guitar:USB Guitar MIDI 1", -1},
        // Numbers inside a name are not ALSA's: a bridge may name its ports
        // so, and another such port is another device.
        MatchCase{{"Bridge:Dev 28:0 (capture)"}, "Bridge:Dev 24:0 (capture)", -1},
        MatchCase{
            {"Midi-Bridge:Dev 28:0 (capture) 40:1"}, "Midi-Bridge:Dev 24:0 (capture) 40:0", -1},
        MatchCase{
            {"Midi-Bridge:Dev 24:0 (capture) 40:1"}, "Midi-Bridge:Dev 24:0 (capture) 41:0", 0},
        // Names shown escaped match as they are shown.
        MatchCase{{"Odd\\xffGuitar:guitar"}, "Odd\\xffGuitar:guitar", 0},
        MatchCase{{"Odd\\xfeGuitar:guitar"}, "Odd\\xffGuitar:guitar", -1},
        // Windows: a second device of one name is numbered in front, in
        // the order the devices came in. The stored name exactly first,
        // then ignoring case, and only then ignoring the copy number.
        MatchCase{{"USB Guitar", "2- USB Guitar"}, "2- USB Guitar", 1, PortNaming::Windows},
        MatchCase{{"2- USB Guitar", "USB Guitar"}, "USB Guitar", 1, PortNaming::Windows},
        MatchCase{{"2- USB Guitar", "usb guitar"}, "USB Guitar", 1, PortNaming::Windows},
        MatchCase{{"usb guitar", "USB Guitar"}, "USB Guitar", 1, PortNaming::Windows},
        MatchCase{{"2- USB Guitar"}, "USB Guitar", 0, PortNaming::Windows},
        MatchCase{{"Game Adapter", "USB Guitar", "2- USB Guitar"},
                  "3- usb guitar",
                  1,
                  PortNaming::Windows},
        MatchCase{{"USB Guitar"}, "", -1, PortNaming::Windows},
        MatchCase{{}, "USB Guitar", -1, PortNaming::Windows},
        MatchCase{{"USB Guitar"}, "2- USB Guitar", 0, PortNaming::Windows},
        MatchCase{{"Loop MIDI", "3- usb guitar"}, "2- USB Guitar", 1, PortNaming::Windows},
        MatchCase{{"USB Guitar", "2- USB Guitar"}, "USB Bass", -1, PortNaming::Windows},
        // Case is the same rule on both systems, letters beyond ASCII too.
        MatchCase{{"Gitarre \xc3\x9c:in"}, "gitarre \xc3\xbc:IN", 0},
        MatchCase{{"Gitarre \xc3\x9c"}, "gitarre \xc3\xbc", 0, PortNaming::Windows},
        // A number at the end is part of the name: another loopback port.
        MatchCase{{"loopMIDI Port 1"}, "loopMIDI Port 2", -1, PortNaming::Windows},
        MatchCase{{"loopMIDI Port"}, "2loopMIDI Port", -1, PortNaming::Windows},
        // Each system's numbers only: ALSA's mean nothing on Windows, and
        // on Linux a name beginning "2- " is that port's own.
        MatchCase{{"USB Guitar:USB Guitar MIDI 1 28:0"},
                  "USB Guitar:USB Guitar MIDI 1 24:0",
                  -1,
                  PortNaming::Windows},
        MatchCase{{"2- USB Guitar:in"}, "USB Guitar:in", -1, PortNaming::Linux},
        MatchCase{{"USB Guitar:in"}, "2- USB Guitar:in", -1, PortNaming::Linux}));

// Letters are the same whatever their case; other characters, and bytes
// that are not UTF-8, only as themselves.
TEST(PortMatch, CaseIsIgnoredForLettersAlone) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } rows[] = {
      {"Guitar", "gUITAR", true},
      {"\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89", true},  // Été, éTÉ
      {"\xc3\x97", "\xc3\xb7", false},                   // × is no letter: not ÷
      {"\xc5\x81\xc3\xb3"
       "d\xc5\xba",
       "\xc5\x82\xc3\x93"
       "D\xc5\xb9",
       true},                                                          // Łódź
      {"\xc5\xb8", "\xc3\xbf", true},                                  // Ÿ, ÿ
      {"\xce\xa3", "\xcf\x83", true},                                  // Σ, σ
      {"\xd0\x93\xd0\x98\xd0\xa2", "\xd0\xb3\xd0\xb8\xd1\x82", true},  // ГИТ
      {"\xd0\x81", "\xd1\x91", true},                                  // Ё, ё
      {"Odd\xff", "odd\xff", true},
      {"Odd\xff", "odd\xfe", false},
      {"\xc3", "\xc3\xa9", false},
      {"Guitar", "Guitars", false},
      {"", "", true},
  };
  for (const auto& row : rows) EXPECT_EQ(SameIgnoringCase(row.a, row.b), row.same) << row.a;
}

// Only a name that ends in them has ALSA's client and port numbers.
TEST(PortMatch, AlsaNumbersEndTheName) {
  const struct {
    const char* name;
    bool numbers;
  } rows[] = {
      {"USB Guitar:USB Guitar MIDI 1 24:0", true},
      {"Midi Through:Midi Through Port-0 14:0", true},
      {"Bridge:Dev 24:0 (capture)", false},
      {"Bridge:Dev 24:0 (capture) 131:2", true},
      {"Dev 24:0x", false},
      {"Dev 24:0 ", false},
      {"Dev24:0", false},
      {"Dev 24:", false},
      {"Dev :0", false},
      {"Guitar A:guitar", false},
      {"", false},
  };
  for (const auto& row : rows) EXPECT_EQ(HasAlsaNumbers(row.name), row.numbers) << row.name;
}

}  // namespace
