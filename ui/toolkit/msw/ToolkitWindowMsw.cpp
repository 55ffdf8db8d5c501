#include "ToolkitWindow.h"

// Another program may only ask a Windows window to close (WM_CLOSE), which
// comes as the close box's request.
void CloseWhenDestroyedOutside(wxTopLevelWindow*) {}
