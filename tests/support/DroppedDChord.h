#pragma once

#include <string>
#include <vector>

#include "MidiPorts.h"

// The chord the road tests play through the window, with string 6 tuned to
// dropped D ("d1"), a minimum length of 100 ms and a minimum velocity of
// 60: a ghost note and a soft note among its notes.
inline std::vector<std::vector<unsigned char>> DroppedDChord() {
  return {
      TestGuitar::NoteOnMessage(6, 38 + 3, 100),  // string 6, fret 3 of dropped D: 43 in standard
      TestGuitar::NoteOnMessage(5, 45 + 2, 100),  // string 5, fret 2
      TestGuitar::NoteOnMessage(4, 50 + 2, 60),   // string 4: not above 60, open, no strike
      TestGuitar::NoteOnMessage(3, 55 + 5, 100),  // string 3, a ghost: replaced at once by fret 4
      TestGuitar::NoteOnMessage(3, 55 + 4, 100),
  };
}

// The fret and strike messages it comes to the receiver as, in order.
inline const std::vector<std::string> kDroppedDChordSent = {
    "F0 08 40 0A 01 06 2B F7", "F0 08 40 0A 05 06 6E F7",  // fret 3, strike
    "F0 08 40 0A 01 05 2F F7", "F0 08 40 0A 05 05 6E F7",  // fret 2, strike
    "F0 08 40 0A 01 04 32 F7",                             // open, no strike
    "F0 08 40 0A 01 03 3B F7", "F0 08 40 0A 05 03 6E F7",  // fret 4, strike
};

// Lets go of the strings it fretted.
inline void ReleaseDroppedDChord(TestGuitar& guitar) {
  guitar.NoteOff(6, 41);
  guitar.NoteOff(5, 47);
  guitar.NoteOff(3, 59);
}

// What the release comes as: each of those strings back to open.
inline const std::vector<std::string> kDroppedDReleaseSent = {
    "F0 08 40 0A 01 06 28 F7", "F0 08 40 0A 01 05 2D F7", "F0 08 40 0A 01 03 37 F7"};
