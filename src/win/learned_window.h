// The learned-words window "kavri 学习记录": every learned entry with its use count and last
// use, most used first; delete the selected ones or all. GUI thread only.
#pragma once

#include <windows.h>

namespace kavri {

// Shows the window (one at most), or brings it to the front and refreshes it.
void learnShow(HINSTANCE instance);
// Tab and Esc inside the window; true when the message was used.
bool learnDialogMessage(MSG& msg);

}  // namespace kavri
