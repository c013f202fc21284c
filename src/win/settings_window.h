// The settings window "kavri 设置": one at a time, its controls where settings_form.h puts
// them; every change applies at once and is saved through the background writer.
// GUI thread only.
#pragma once

#include <windows.h>

namespace kavri {

// Opens the window, or brings it to the front when it is open.
void settingsShow(HINSTANCE instance);
// Tab, Shift+Tab and Esc for the window; true when the message was used.
bool settingsDialogMessage(MSG& msg);

}  // namespace kavri
