#pragma once

#include <string>
#include <vector>

// How wide the lists of a row may be (in pixels), given the width each
// needs to show its longest entry whole (`wanted`), the width each has now
// (`current`, 0 before it has one) and the `room` the row leaves them on
// the screen's work area. A list does not narrow while there is room for
// it: a shorter entry list leaves the window as it is. When there is not
// room for all, they share it: each list that needs less than an equal
// share keeps what it needs, the others split what is left alike. None is
// made narrower than `least`, nor cut below what it needs when that is
// less, even where `room` is smaller.
std::vector<int> FitListWidths(const std::vector<int>& wanted, const std::vector<int>& current,
                               int room, int least);

// A port list's tooltip: what the list is for (`help`), after the name of
// its chosen port when the list shows that name cut. In UTF-8.
std::string PortListTip(const std::string& help, const std::string& chosen, bool cut);
