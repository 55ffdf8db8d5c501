#pragma once

// The stop requests (SIGTERM, SIGINT, SIGHUP) of the program without a
// window: the first one writes one byte to a pipe the program's loop
// sleeps on, never anything more in the signal's own context; later ones
// are ignored, so that a flood of them neither slows the end nor ends the
// program another way halfway through. SIGPIPE is ignored: a log read by
// nobody any more ends nothing.
namespace box_signals {

// From the first line of main: a request that comes before the loop runs
// is kept, and the loop follows it as soon as it looks.
void CatchEarly();
// The pipe's read end (non-blocking), made once; -1 when none could be.
int WaitFd();
// Reads what is waiting on WaitFd(); true when a stop was requested.
bool TakeRequest();
// Whether a stop has been requested at all.
bool Requested();

}  // namespace box_signals
