#pragma once

// The stop requests a program takes from the system (SIGTERM, SIGINT and
// SIGHUP), as the window's loop and the box's both follow them: the first
// one is kept, and writes one byte to a pipe the program's loop waits on,
// never anything more in the signal's own context; later ones are ignored,
// so that a flood of them neither interrupts every thread on the way out
// nor meets the system's default (another exit status) halfway through.
// The requests are the process's: one program's loop at a time follows them.
namespace stop_requests {

// From the first line of main: a request that comes before the loop runs
// is kept, not met with the system's default. Opens nothing.
void CatchEarly();
// Catches the requests from now on (after Ignore or Default).
void Catch();
// The requests are ignored, or have the system's default again.
void Ignore();
void Default();

// The pipe's read end (non-blocking), made at the first call; -1 when none
// could be made.
int WaitFd();
// Reads what is waiting on WaitFd(), so that the loop sleeps again.
void Drain();
// Writes the byte a request writes: for one that came before there was a
// pipe, or before the loop waited on it.
void Poke();

// The signal of the request that came and was not forgotten yet, or 0.
int Requested();
// The request was followed (or will never be).
void Forget();

}  // namespace stop_requests
