// The icon from the PNG files compiled into the program
// (resources/EmbedIcons.cmake).
#include <wx/image.h>
#include <wx/mstream.h>

#include "AppIcon.h"
#include "AppIconData.h"

wxIconBundle LoadAppIcon() {
  // Without a PNG handler no image below would decode; wxImage owns the one added.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxIconBundle bundle;
  for (std::size_t i = 0; i < kAppIconImageCount; ++i) {
    wxMemoryInputStream stream(kAppIconImages[i].data, kAppIconImages[i].length);
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    // An image that fails to decode is left out; the bundle may end up empty.
    if (!image.IsOk()) continue;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    bundle.AddIcon(icon);
  }
  return bundle;
}
