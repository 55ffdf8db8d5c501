/*
 * Puts one shared name before each progress line and reports a server that is not running.
 */
#include "Bench.h"

#include <cstdarg>
#include <cstdio>

namespace {
const char* g_name = "bench";
}

// Keeps the pointer, not a copy: the string must outlive later Log calls.
void SetBenchName(const char* name) { g_name = name; }

void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fprintf(stderr, "%s: ", g_name);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}

bool ServerStarted(const MusiciansServer& server) {
  if (server.Running()) return true;
  Log("jackd (period %d) did not start", server.PeriodFrames());
  return false;
}
