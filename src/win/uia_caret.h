// The caret locator: the screen point of the text caret in another application, found
// through UI Automation on a worker thread of its own so the keyboard path never waits
// long. Also the foreground/focus WinEvent callback that prefetches, and the debug log.
#pragma once

#include <windows.h>

namespace kavri {

// A caret point for the top-level window hwnd, waiting at most waitMs (longer when
// nothing is cached); false when none is known in time or UI Automation is unavailable.
bool uiaCaretPoint(HWND hwnd, POINT* out, DWORD waitMs);
// The keyboard's path: the cached (or stale) point at once, never waiting; on a miss a
// query is asked for, and the window set by uiaSetAnswerTarget is told when it answers.
bool uiaCaretPointNow(HWND hwnd, POINT* out);
// The worker posts message to window whenever a query found a point.
void uiaSetAnswerTarget(HWND window, UINT message);
// The last query for hwnd found a password field; never waits.
bool uiaPasswordFocus(HWND hwnd);
// Focus moved to hwnd: forget the cached point and prefetch one for its root window.
void uiaOnFocusChange(HWND hwnd);
// Starts the worker; call once at start-up before the WinEvent hooks are set.
void uiaWarmup();
// The strategy that produced the last query's point ("none" after a failure).
const char* uiaLastStrategy();

// WinEvent callback for EVENT_SYSTEM_FOREGROUND and EVENT_OBJECT_FOCUS, set out of context.
void CALLBACK fgFocusProc(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG idObject, LONG idChild,
                          DWORD eventThread, DWORD eventTime);

// Appends one line to kavri_dbg.log beside the executable when KAVRI_DBG is set.
void dbgLogA(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

}  // namespace kavri
