#include "FretlaneApp.h"

#include "AppWindow.h"

bool FretlaneApp::OnInit() {
  SetUseBestVisual(true);
  auto* window = new AppWindow();
  if (!window->Create()) {
    window->Destroy();
    return false;
  }
  window->Show();
  SetTopWindow(window);
  return true;
}
