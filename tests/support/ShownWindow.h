#pragma once

#include <sys/types.h>

struct _XDisplay;

// The shown (mapped) top-level window of process `pid` on the X display
// `display`, found by the process id GTK puts on it (_NET_WM_PID), or 0.
unsigned long ShownWindowOf(_XDisplay* display, pid_t pid);
