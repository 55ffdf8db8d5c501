// The icon from the program's own resources (resources/fretlane.rc), at
// every size the .ico holds.
#include <windows.h>

#include "AppIcon.h"

wxIconBundle LoadAppIcon() { return wxIconBundle(L"AppIcon", GetModuleHandleW(nullptr)); }
