// What the layout asks of GTK.
#include <glib-object.h>

#include "ContentSize.h"

// GTK's own headers are not needed for the few calls made here.
extern "C" {
void gtk_widget_get_size_request(void* widget, int* width, int* height);
void gtk_widget_set_size_request(void* widget, int width, int height);
void gtk_widget_get_preferred_height(void* widget, int* minimum, int* natural);
GType gtk_combo_box_get_type();
GList* gtk_cell_layout_get_cells(void* layout);
}

namespace {

// PangoEllipsizeMode's PANGO_ELLIPSIZE_MIDDLE.
constexpr int kEllipsizeMiddle = 2;

}  // namespace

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

void CutLongEntries(wxChoice* list) {
  void* widget = list->GetHandle();
  if (!G_TYPE_CHECK_INSTANCE_TYPE(widget, gtk_combo_box_get_type())) return;
  // The drop-down is as wide as its entries need, not the list's width.
  g_object_set(widget, "popup-fixed-width", FALSE, nullptr);
  GList* cells = gtk_cell_layout_get_cells(widget);
  for (GList* cell = cells; cell; cell = cell->next) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(cell->data), "ellipsize")) {
      g_object_set(cell->data, "ellipsize", kEllipsizeMiddle, nullptr);
    }
  }
  g_list_free(cells);
}
