#include "WindowHarness.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "AppWindow.h"
#include "JackServer.h"
#include "MidiPorts.h"
#include "MidiWorld.h"
#include "PortList.h"
#include "TempHome.h"
#include "Wait.h"
#include "XvfbDisplay.h"

namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Set between StartToolkit and StopToolkit; PumpOnce dereferences it unchecked, so it must not run
// outside that span.
wxEventLoopBase* g_loop = nullptr;

// Where the windows the tests open take their ports from; null for the
// machine's MIDI systems.
MidiBackendFactory* g_backends = nullptr;

std::vector<std::string> g_dialogs;

// Answers every modal dialog without showing it: under a test nobody would
// click it, and the test would wait for ever.
class AnswerDialogs : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    wxString text = dialog->GetTitle();
    // A message box's text, and on the next line what it says under it.
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
      text = box->GetMessage();
      if (!box->GetExtendedMessage().empty()) text += "\n" + box->GetExtendedMessage();
    }
    std::fprintf(stderr, "modal dialog answered without showing it: %s\n",
                 static_cast<const char*>(text.utf8_str()));
    g_dialogs.push_back(text.utf8_string());
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

AnswerDialogs g_answerDialogs;

// A failed toolkit assertion fails the test rather than opening a dialog.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE_AT(static_cast<const char*>(file.utf8_str()), line)
      << "toolkit assertion in " << func << ": " << cond << " " << msg;
}

// Drains the native events first, then the events queued with the application, then idle work,
// which includes deleting windows that were closed.
void PumpOnce() {
  while (g_loop->Pending()) g_loop->Dispatch();
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

// Closes any window a test left open (one that failed before its own close,
// say), so that the next test starts with none: two windows would share
// the settings and the MIDI system's names.
class CloseLeftWindows : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& test) override {
    // The windows are gathered before any is closed, so the toolkit's list is not walked while
    // closing changes it. Those already being deleted need no second Close.
    std::vector<wxTopLevelWindow*> left;
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* top = dynamic_cast<wxTopLevelWindow*>(window); top && !top->IsBeingDeleted())
        left.push_back(top);
    }
    if (left.empty()) return;
    std::fprintf(stderr, "%zu window(s) left open by %s.%s: closed\n", left.size(),
                 test.test_suite_name(), test.name());
    for (wxTopLevelWindow* window : left) window->Close(true);
    const bool gone = WaitFor([] { return wxTopLevelWindows.empty(); }, "the windows left closed");
    if (!gone) std::fprintf(stderr, "the windows left open did not close\n");
  }
};

}  // namespace

#ifdef __WXGTK3__
extern "C" {
// Declared by hand with void pointers, which C linkage allows, so the GTK headers are not needed
// here.
void* gtk_widget_get_toplevel(void* widget);
void* gtk_window_get_focus(void* window);
int gtk_widget_is_ancestor(void* widget, void* ancestor);
}
#endif

bool HoldsFocus(wxWindow* control) {
#ifdef __WXGTK3__
  void* widget = control->GetHandle();
  // Asks for the focus widget GTK keeps for the window, which is null when nothing in it has the
  // focus. The second test below accepts a child of the control, such as a button inside a list.
  void* focus = gtk_window_get_focus(gtk_widget_get_toplevel(widget));
  return focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
#else
  return control->HasFocus();
#endif
}

void ChooseEntry(wxChoice* list, int index) {
  // SetSelection sends no event, so the choice event is built and processed here; the handlers
  // have run by the time this returns.
  list->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, list->GetId());
  event.SetEventObject(list);
  event.SetInt(index);
  list->GetEventHandler()->ProcessEvent(event);
}

void ChooseEntry(PortList* list, int index) {
  list->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, list->GetId());
  event.SetEventObject(list);
  event.SetInt(index);
  list->GetEventHandler()->ProcessEvent(event);
}

void MoveSlider(wxSlider* slider, int value) {
  slider->SetValue(value);
  // SetValue is silent too. The event carries the value read back from the slider, which stays
  // within its range even if the one asked for did not.
  wxScrollEvent event(wxEVT_SCROLL_THUMBRELEASE, slider->GetId(), slider->GetValue());
  event.SetEventObject(slider);
  slider->GetEventHandler()->ProcessEvent(event);
}

::testing::AssertionResult NoteArrives(TestGuitar& guitar, TestReceiver& receiver) {
  ::testing::AssertionResult connected = WaitForPeersConnected(guitar, receiver);
  if (!connected) return connected;
  // Counted before the note is played, so messages already received do not satisfy the wait: with
  // 4 there, it waits for 6.
  const std::size_t target = receiver.Count() + 2;
  guitar.NoteOn(1, 69, 100);
  return WaitFor([&] { return receiver.Count() >= target; },
                 "the two messages of a note on string 1 at the receiver");
}

AppWindow* OpenWindow() {
  auto* window = g_backends ? new AppWindow(*g_backends) : new AppWindow();
  if (!window->Create()) {
    window->Destroy();
    ADD_FAILURE() << "the window could not be built";
    return nullptr;
  }
  window->Show();
  wxTheApp->SetTopWindow(window);
  if (!WaitFor([window] { return window->IsShownOnScreen(); }, "the window shown")) {
    ADD_FAILURE() << "the window did not show";
    CloseWindow(window);
    return nullptr;
  }
  PumpOnce();  // what showing it queued, idle handlers included
  return window;
}

wxString StatusLineOf(const AppWindow* window) {
  return dynamic_cast<wxStatusBar*>(window->FindWindow("statusBar"))->GetStatusText();
}

void CloseWindow(AppWindow* window) {
  if (!window) return;
  window->Close(true);
  // The toolkit deletes a closed window when it is next idle.
  EXPECT_TRUE(WaitFor(
      [window] {
        // Only the pointer is compared, since the window may already be deleted when this look is
        // made.
        return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), window) ==
               wxTopLevelWindows.end();
      },
      "the closed window destroyed"));
}

bool StartToolkit(int& argc, char** argv) {
  // The application object must be set before wxEntryStart, which otherwise has to create one
  // itself; wxEntryCleanup deletes it.
  wxApp::SetInstance(new TestApp);
  if (!wxEntryStart(argc, argv)) return false;
  if (!wxTheApp->CallOnInit()) return false;
  // Anything the toolkit logs goes to the test's output, not to a dialog
  // that would wait for a click.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  g_answerDialogs.Register();
  wxSetAssertHandler(FailOnAssert);
  g_loop = new wxEventLoop;
  wxEventLoopBase::SetActive(g_loop);
  // Comes after the loop exists, because from here on every wait pumps it.
  SetWaitStep(PumpOnce);
  return true;
}

std::vector<std::string> TakeDialogs() {
  std::vector<std::string> taken;
  // The swap leaves the store empty, so each message is returned once.
  taken.swap(g_dialogs);
  return taken;
}

void StopToolkit() {
  // The step goes first: a wait after the loop is deleted would pump a null pointer.
  SetWaitStep({});
  g_answerDialogs.Unregister();
  wxEventLoopBase::SetActive(nullptr);
  delete g_loop;
  g_loop = nullptr;
  wxEntryCleanup();
}

namespace {

// A temporary home, a private X display, the MIDI system the tests run in
// when `world` (handed to `ready` when it is a private JACK server), the
// toolkit, then every test.
int RunWithDisplay(int& argc, char** argv, bool world,
                   const std::function<void(JackServer&)>& ready) {
  ::testing::InitGoogleTest(&argc, argv);
  TempHome home;
  XvfbDisplay display;
  if (!display.Running()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  std::optional<MidiWorldSession> session;
  if (world) {
    session.emplace(256);
    if (!session->Ready()) {
      std::fprintf(stderr, "no MIDI system for the tests (%s): %s\n",
                   MidiWorldName(CurrentMidiWorld()), session->Problem().c_str());
      return 1;
    }
    if (ready && session->Jack()) ready(*session->Jack());
  }
  if (!StartToolkit(argc, argv)) return 1;
  ::testing::UnitTest::GetInstance()->listeners().Append(new CloseLeftWindows);
  const int result = RUN_ALL_TESTS();
  StopToolkit();
  return result;
}

}  // namespace

int RunWindowTests(int& argc, char** argv, const std::function<void(JackServer&)>& ready) {
  return RunWithDisplay(argc, argv, true, ready);
}

int RunWindowTests(int& argc, char** argv, MidiBackendFactory& backends) {
  g_backends = &backends;
  const int result = RunWithDisplay(argc, argv, false, {});
  g_backends = nullptr;
  return result;
}
