#include "FileLimit.h"

// The C library's own limit on open files is not inherited on Windows.
void RaiseOpenFileLimit() {}
