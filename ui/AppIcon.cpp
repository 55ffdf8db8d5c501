/*
 * Builds the icon bundle from a Windows resource, or elsewhere by decoding embedded PNG images.
 */
#include "AppIcon.h"

#include <wx/image.h>
#include <wx/mstream.h>

#ifndef __WXMSW__
#include "AppIconData.h"
#endif

wxIconBundle LoadAppIcon() {
#ifdef __WXMSW__
  return wxIconBundle(wxICON(AppIcon));
#else
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxIconBundle bundle;
  for (std::size_t i = 0; i < kAppIconImageCount; ++i) {
    wxMemoryInputStream stream(kAppIconImages[i].data, kAppIconImages[i].length);
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    // An image that fails to decode is left out, so the bundle can come back empty.
    if (!image.IsOk()) continue;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    bundle.AddIcon(icon);
  }
  return bundle;
#endif
}
