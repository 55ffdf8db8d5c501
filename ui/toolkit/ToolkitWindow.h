#pragma once

class wxMessageDialog;
class wxTopLevelWindow;

// What the window asks of the toolkit beneath wxWidgets, in one file per
// toolkit (ToolkitWindowGtk.cpp, ToolkitWindowMsw.cpp).

// A window destroyed from outside (by another X client, not through the
// close box) still closes as the close box closes it, so that the engine
// stops and the program ends; the toolkit alone would not notice. Nothing
// to do where the system cannot do that to a window.
void CloseWhenDestroyedOutside(wxTopLevelWindow* window);

// Ends a message box that is showing (its ShowModal runs) as its OK button
// would.
void EndMessageBox(wxMessageDialog& box);
