// The user-data-directory window "kavri 用户数据目录（同步盘）": writes the pointer file beside
// kavri.exe, moves the user files into the new folder and restarts; or goes back to the
// default folder. GUI thread only.
#pragma once

#include <windows.h>

namespace kavri {

// Shows the window (one at most) and brings it to the front.
void userDirShow(HINSTANCE instance);
// Tab and Esc inside the window; true when the message was used.
bool userDirDialogMessage(MSG& msg);

}  // namespace kavri
