#pragma once

#include <cstdint>

// The worker's priority beside the MIDI system's input thread, as each
// system has it (ThreadPriorityPosix.cpp, ThreadPriorityWindows.cpp). Each
// call neither blocks nor allocates, on any thread, those the system made
// itself included: the input thread may call them.

// The calling thread, told apart from every other running one.
std::uintptr_t CallingThread();

// The calling thread's priority as SetWorkerPriority takes it.
int OwnPriority();

// Puts the calling worker below the input thread running at
// `inputPriority` (-1 while unknown) and above ordinary threads, as far as
// both can be: at ordinary priority under an ordinary input thread. Where
// the system refuses (no right to realtime scheduling), the worker carries
// on as it is.
void SetWorkerPriority(int inputPriority);
