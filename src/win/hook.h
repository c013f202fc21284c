// The global low-level keyboard hook: every key event of the desktop becomes a key event
// for the input session, and the reply is carried out at once from inside the hook
// callback (text typed with SendInput, which keeps it in order while the user keeps
// typing). Nothing slow runs here: a due save is only posted. GUI thread only.
#pragma once

#include <windows.h>

#include <string_view>

#include "front/hook_session.h"

namespace kavri {

// Carries out a reply: hides or shows the candidate window, types the text, updates the
// tray and schedules a save. Set by the start-up code.
using ReplyHandler = void (*)(const Reply& reply);

// Installs the hook for all threads of the desktop; the calling thread must then run a
// message loop. False when the system refused it.
bool hookInstall(InputSession& session, ReplyHandler onReply);
// Keys reach the session only while `own` (the hidden main window) is not the foreground
// window: text typed into it would be lost.
void hookSetOwnWindow(HWND own);
// The last foreground window that was not ours when a key went down: the application the
// user types into, to give the focus back to after the tray menu. Null before any key.
HWND hookLastTypingWindow();
// Removes the hook; safe to call when none is installed.
void hookRemove();
// Ctrl, Alt or a Windows key is held.
bool modifierHeld();
// Types UTF-16 units into the window with the keyboard focus, one press and one release
// per unit.
void typeUnits(const WideText& units);

}  // namespace kavri
