#pragma once

#include <wx/app.h>

// Starts the toolkit, builds the one window and ends when it is closed.
class FretlaneApp : public wxApp {
 public:
  bool OnInit() override;
};
