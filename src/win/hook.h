// The global low-level keyboard hook: every key event of the desktop goes through the
// portable key dispatch, and the text it produces is typed with SendInput from inside
// the hook callback, which keeps it in order while the user keeps typing. GUI thread only.
#pragma once

#include <string_view>

namespace kavri {

// Installs the hook for all threads of the desktop; the calling thread must then run a
// message loop. False when the system refused it.
bool hookInstall();
// Removes the hook; safe to call when none is installed.
void hookRemove();
// Ctrl, Alt or a Windows key is held.
bool modifierHeld();
// Types UTF-8 text into the window with the keyboard focus, one press and one release
// per UTF-16 unit.
void sendTextUtf8(std::string_view text);
// Called after a Shift tap switched between Chinese and English (the tray tip).
void hookSetModeSwitched(void (*onSwitch)());

}  // namespace kavri
