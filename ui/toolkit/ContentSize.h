#pragma once

#include <wx/choice.h>
#include <wx/control.h>
#include <wx/string.h>
#include <wx/textctrl.h>

// The smallest height the toolkit draws a framed entry at, whatever height
// was asked of it (0 where the toolkit does not say).
int EntryMinHeight(const wxWindow* entry);

// `window`'s font `font` for text drawn in memory, to come out as large as
// the window draws it: on Windows a window's font follows its screen's DPI
// only where the window draws; GTK's is the same everywhere.
wxFont MemoryFont(const wxWindow* window, const wxFont& font);

// The size a control that shows text needs: the size the layout gives it
// (in device-independent pixels), grown to what the toolkit needs to show
// `widest` whole between the control's own borders (and beside a list's
// arrow), at the scale, font and theme the desktop uses. For a list, an
// empty `widest` stands for its widest entry.
// Call it before the control is laid out: the toolkit measures the borders
// of an entry with centred text from where its text sits.
inline wxSize SizeForText(const wxControl* control, const wxString& widest,
                          const wxSize& layout = wxSize()) {
  wxSize size = control->FromDIP(layout);
  auto fit = [&](const wxString& text) {
    const wxSize extent = control->GetTextExtent(text);
    const wxSize needed = control->GetSizeFromTextSize(extent);
    // Plain labels have no borders: the text is the size.
    size.IncTo(needed.x < 0 || needed.y < 0 ? extent : needed);
  };
  const auto* list = dynamic_cast<const wxChoice*>(control);
  if (list && widest.empty()) {
    // A space more keeps the name clear of the arrow.
    for (const wxString& item : list->GetStrings()) fit(item + " ");
    size.IncTo(control->GetBestSize());
  } else {
    fit(widest);
  }
  // The toolkit's measure of an entry from its text does not grow with
  // large text: a framed entry is no lower than the toolkit draws it.
  const auto* entry = dynamic_cast<const wxTextCtrl*>(control);
  if (entry && entry->IsSingleLine() && !entry->HasFlag(wxBORDER_NONE)) {
    size.IncTo(wxSize(0, EntryMinHeight(control)));
  }
  return size;
}
