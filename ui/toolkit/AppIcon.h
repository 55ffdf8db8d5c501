#pragma once

#include <wx/iconbndl.h>

// The application icon "AppIcon" at every size it is drawn in.
wxIconBundle LoadAppIcon();
