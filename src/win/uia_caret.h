// The caret locator: the screen point of the text caret in another application, found
// through UI Automation on a worker thread of its own so the keyboard path never waits
// long. Also the foreground/focus WinEvent callback that prefetches, and the debug log.
#pragma once

#include <windows.h>

namespace kavri {

// A caret point for the top-level window hwnd, waiting at most waitMs (longer when
// nothing is cached); false when none is known in time or UI Automation is unavailable.
bool uiaCaretPoint(HWND hwnd, POINT* out, DWORD waitMs);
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
