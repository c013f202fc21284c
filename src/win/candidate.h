// The candidate window: a borderless, always-on-top popup beside the caret that paints the
// snapshot it is given and never takes the focus. Clicks and the wheel only report a page
// turn; the input session decides. GUI thread only.
#pragma once

#include <windows.h>

#include "core/settings.h"
#include "front/candidate_layout.h"

namespace kavri {

// Receives the page turn of a click or a wheel movement on the window.
using PageTurnHandler = void (*)(int delta);

// Creates the (hidden) window; once at start-up, before the keyboard hook exists.
void candInit(HINSTANCE instance, PageTurnHandler onTurn);
// Shows the snapshot beside the caret once the keyboard hook has returned (a message to
// the window itself): placing may ask the system about other programs.
void candShow(const CandSnapshot& view);
void candHide();
HWND candHwnd();
// The user's font size and colour theme; the window follows at once (and the system's
// light, dark and high-contrast switches by itself).
void candApplySettings(const Settings& settings);
CandFontSize candFontSize();

// Moves hwnd beside the caret (its size already set) and shows it without activating it.
void placeWindow(HWND hwnd);

}  // namespace kavri
