#include "BoxLearn.h"

#include <cstdio>

int LearnHere(Settings& settings) {
  (void)settings;
  std::fputs("fretlaned: --learn is not there yet\n", stderr);
  return 1;
}

int LearnThroughRunningCopy(Settings& settings, const SettingsLock& lock) {
  (void)settings;
  (void)lock;
  std::fputs("fretlaned: --learn is not there yet\n", stderr);
  return 1;
}
