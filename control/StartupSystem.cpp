/*
 * Gathers the stored text and the environment variable's for StartupMidiSystem to weigh; getenv
 * gives null for an unset variable, and that null is passed on.
 */
#include "StartupSystem.h"

#include <cstdio>
#include <cstdlib>

#include "MidiSystemChoice.h"
#include "Settings.h"

MidiSystemKind StartupSystem(const Settings& settings) {
  std::string storedText;
  settings.Read(kMidiSystemKey, &storedText);
  std::string warning;
  const MidiSystemKind system =
      StartupMidiSystem(storedText, std::getenv(kMidiSystemVariable), &warning);
  if (!warning.empty()) std::fprintf(stderr, "fretlane: %s\n", warning.c_str());
  return system;
}
