// What the layout asks of the Windows controls.
#include "ContentSize.h"

// A Windows entry is as high as it is asked to be.
int EntryMinHeight(const wxWindow*) { return 0; }

wxFont MemoryFont(const wxWindow* window, const wxFont& font) {
  wxFont scaled(font);
  scaled.SetFractionalPointSize(font.GetFractionalPointSize() * window->GetDPIScaleFactor());
  return scaled;
}
