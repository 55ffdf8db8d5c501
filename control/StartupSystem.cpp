#include "StartupSystem.h"

#include <cstdio>
#include <cstdlib>

#include "MidiSystemChoice.h"
#include "Settings.h"

MidiSystemKind StartupSystem(const Settings& settings) {
  std::string storedText;
  settings.Read(kMidiSystemKey, &storedText);
  const wxString stored = wxString::FromUTF8(storedText);
  wxString warning;
  const MidiSystemKind system =
      StartupMidiSystem(stored, std::getenv(kMidiSystemVariable), &warning);
  if (!warning.empty()) std::fprintf(stderr, "fretlane: %s\n", warning.utf8_str().data());
  return system;
}
