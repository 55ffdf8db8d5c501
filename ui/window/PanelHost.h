#pragma once

#include <wx/string.h>

// What a panel of the window tells the window that holds it. GUI thread.
class PanelHost {
 public:
  virtual ~PanelHost() = default;
  // Sets the message of one status slot (WindowIds::StatusSlot); an empty
  // text clears it.
  virtual void SetStatus(int slot, const wxString& text) = 0;
  // Reports the outcome of a write to the settings store: the status line
  // tells when the store could not be saved.
  virtual void SettingSaved(bool saved) = 0;
  // A panel's content changed size (a longer port name, the learning step
  // shown or hidden): the window lays itself out again, growing to make
  // room where it needs it.
  virtual void FitContent() = 0;
  // The learning step was shown or hidden: the window makes room for it,
  // and gives that room back when it ends.
  virtual void StepShown(bool shown) {
    (void)shown;
    FitContent();
  }
  // How wide a panel may be for the window to stay within the work area
  // of the screen it is on (in the window's pixels).
  virtual int ContentRoom() const = 0;
};
