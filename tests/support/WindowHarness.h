#pragma once

#include <wx/app.h>

#include <functional>

class AppWindow;

// Runs the toolkit's event loop by hand until `done` holds or `seconds`
// have passed; reports whether it held.
bool PumpUntil(const std::function<bool()>& done, double seconds = 5.0);
// Runs the event loop for `seconds`.
void Pump(double seconds);

// Builds and shows a window as the application does; null (with a test
// failure) if it could not be built.
AppWindow* OpenWindow();
// Closes the window as the close box does and lets it be destroyed.
void CloseWindow(AppWindow* window);

// Starts the toolkit for a test program without taking its command line.
// Call StopToolkit before exit.
bool StartToolkit(int& argc, char** argv);
void StopToolkit();
