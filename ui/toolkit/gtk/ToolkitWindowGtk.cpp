#include <glib-object.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include "ToolkitWindow.h"

// GTK's own headers are not needed for the few calls made here.
extern "C" {
void gtk_widget_unrealize(GtkWidget* widget);
typedef struct _GtkDialog GtkDialog;
void gtk_dialog_response(GtkDialog* dialog, int response);
}

namespace {

// GTK destroys a top-level widget whose X window went away under it, behind
// the back of the window object that owns the widget. Taking the event here
// keeps the widgets alive, and closing the window as the close box does
// stops the engine and ends the program.
int OnWindowDestroyedOutside(GtkWidget* widget, void* /* GdkEvent */, wxTopLevelWindow* window) {
  gtk_widget_unrealize(widget);
  window->CallAfter([window] { window->Close(true); });
  return 1;
}

}  // namespace

// The box is GTK's own, shown by gtk_dialog_run: the response ends it.
void EndMessageBox(wxMessageDialog& box) {
  constexpr int kResponseOk = -5;  // GTK_RESPONSE_OK
  if (GtkWidget* widget = box.GetHandle())
    gtk_dialog_response(reinterpret_cast<GtkDialog*>(widget), kResponseOk);
}

void CloseWhenDestroyedOutside(wxTopLevelWindow* window) {
  g_signal_connect(window->GetHandle(), "destroy-event", G_CALLBACK(OnWindowDestroyedOutside),
                   window);
}
