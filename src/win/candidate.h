// The candidate window: a borderless, always-on-top popup beside the caret that shows the
// composition and the current page of candidates, turns pages on keys, clicks and the
// wheel, and never takes the focus. GUI thread only.
#pragma once

#include <windows.h>

#include "front/candidate_layout.h"

namespace kavri {

extern Layout g_layout;

// Creates the (hidden) window; once at start-up, before the keyboard hook exists.
void candInit(HINSTANCE instance);
// Shows or refreshes the window for the engine's state on page 0; hides it when there
// is nothing to show or Chinese input is off.
void candUpdate();
// Hides the window and ends delete mode, symbol mode, stroke mode and the radical filter.
void candHide();
// Turns by delta pages with wrap-around; true when the page changed and was redrawn.
bool candTurnPage(int delta);
int candPage();
int candPageCount();
HWND candHwnd();

// Moves hwnd beside the caret (its size already set) and shows it without activating it.
void placeWindow(HWND hwnd);

}  // namespace kavri
