// What the layout asks of GTK.
#include "ContentSize.h"

// GTK's own headers are not needed for the few calls made here.
extern "C" {
void gtk_widget_get_size_request(void* widget, int* width, int* height);
void gtk_widget_set_size_request(void* widget, int width, int height);
void gtk_widget_get_preferred_height(void* widget, int* minimum, int* natural);
}

int EntryMinHeight(const wxWindow* entry) {
  void* widget = entry->GetHandle();
  // The height the theme draws an entry at, not the one we asked for.
  int width = -1;
  int height = -1;
  gtk_widget_get_size_request(widget, &width, &height);
  gtk_widget_set_size_request(widget, -1, -1);
  int minimum = 0;
  gtk_widget_get_preferred_height(widget, &minimum, nullptr);
  gtk_widget_set_size_request(widget, width, height);
  return minimum;
}

wxFont MemoryFont(const wxWindow*, const wxFont& font) { return font; }
