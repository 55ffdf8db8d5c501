#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/window.h>

#include <functional>
#include <string>
#include <vector>

#include "Wait.h"

class AppWindow;
class MidiBackendFactory;
class PortList;
class wxChoice;
class wxSlider;

// The window's control with `id`, or null when it is not a T.
template <class T>
T* FindControl(wxWindow* window, int id) {
  return dynamic_cast<T*>(wxWindow::FindWindowById(id, window));
}

// What the window's status line shows.
wxString StatusLineOf(const AppWindow* window);

// Whether the keyboard focus of the control's window is on the control or on
// a part of it (a list's button, which the toolkit does not report as the
// control's focus).
bool HoldsFocus(wxWindow* control);

// Chooses entry `index` of a list as the user does.
void ChooseEntry(wxChoice* list, int index);
void ChooseEntry(PortList* list, int index);
// Moves a slider to `value` as a drag ending there does.
void MoveSlider(wxSlider* slider, int value);

class TestGuitar;
class TestReceiver;
// Plays one note on string 1 once the guitar and the receiver are both
// connected, and waits (running the event loop) until the receiver has its
// two messages.
::testing::AssertionResult NoteArrives(TestGuitar& guitar, TestReceiver& receiver);

// Builds and shows a window as the application does; null (with a test
// failure) if it could not be built or did not show.
AppWindow* OpenWindow();
// Closes the window as the close box does and waits until it is destroyed.
void CloseWindow(AppWindow* window);

// Starts the toolkit for a test program without taking its command line.
// Modal dialogs (message boxes) are not shown but answered at once, and
// toolkit assertions fail the test instead of asking what to do, so that
// nothing waits for a click. From then on WaitFor (support/Wait.h) runs the
// toolkit's pending events between its looks. Call StopToolkit before exit.
bool StartToolkit(int& argc, char** argv);
void StopToolkit();

class JackServer;
// The main of a window test program: a temporary home, a private X display
// and the MIDI system the tests run in (a private JACK server, handed to
// `ready` once it runs, unless FRETLANE_MIDI_WORLD names another; see
// MidiWorld.h), the toolkit, then every test. Returns the program's exit
// status.
int RunWindowTests(int& argc, char** argv, const std::function<void(JackServer&)>& ready = {});
// The main of a program whose tests judge the window alone (its looks,
// tooltips, keys, layout and sizes), where the wire adds nothing: as
// above, but with no MIDI system started; every window OpenWindow builds
// takes its ports from `backends` (a FakeBackends, say).
int RunWindowTests(int& argc, char** argv, MidiBackendFactory& backends);

// The messages of the modal dialogs answered since the last call, oldest
// first (a message box's extended message on a line of its own).
std::vector<std::string> TakeDialogs();
