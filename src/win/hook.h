// The global low-level keyboard hook: every key event of the desktop becomes a key event
// for the input session, and the reply is carried out at once from inside the hook
// callback (text typed with SendInput, which keeps it in order while the user keeps
// typing). Nothing slow runs here: a due save is only posted. GUI thread only.
#pragma once

#include <windows.h>

#include <string_view>

#include "front/hook_session.h"
#include "front/hook_watch.h"

namespace kavri {

// Carries out a reply: hides or shows the candidate window, types the text, updates the
// tray and schedules a save. Set by the start-up code.
using ReplyHandler = void (*)(const Reply& reply);

// Installs the hook for all threads of the desktop; the calling thread must then run a
// message loop. False when the system refused it.
bool hookInstall(InputSession& session, ReplyHandler onReply);
// The main window's timer that watches the hook.
inline constexpr UINT_PTR kTimerHookWatch = 7;

// Keys reach the session only while `own` (the hidden main window) is not the foreground
// window: text typed into it would be lost. `own` also carries the hook's watch: its
// timer (kTimerHookWatch) and the session-change notifications.
void hookSetOwnWindow(HWND own);
// The last foreground window that was not ours when a key went down: the application the
// user types into, to give the focus back to after the tray menu. Null before any key.
HWND hookLastTypingWindow();
// Removes the hook; safe to call when none is installed.
void hookRemove();
// Ctrl, Alt or a Windows key is held.
bool modifierHeld();
// Removes the hook behind the watch's back, as Windows does (kMsgDropHook, for the tests).
void hookDrop();
// Puts the hook back (Windows may have removed it); logs why. False when it failed.
bool hookReinstall(const char* why);
// The main window's watch timer: probes, or reinstalls when input went past the hook.
// While a window above our integrity level is in front (foregroundAbove) its keys never
// reach us, and nothing is concluded.
void hookWatchTick(bool foregroundAbove);
// Resume, unlock, session connect and the like; name is for the log.
void hookSystemEvent(SystemEvent event, const char* name);
// Types UTF-16 units into the window with the keyboard focus, one press and one release
// per unit, all in one SendInput call and marked as kavri's own.
void typeUnits(const WideText& units);

}  // namespace kavri
