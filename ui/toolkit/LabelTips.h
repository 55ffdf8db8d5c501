#pragma once

class wxWindow;

// Gives every text among `parent`'s descendants that has no tooltip one: a
// label with a mnemonic tells what the tooltip of the control after it
// tells; any other text tells itself. A panel calls it once its own
// controls have their tooltips.
void AddLabelTips(wxWindow* parent);
