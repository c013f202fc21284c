// What Windows says about colours: whether apps are to be light, and high contrast with
// its colours. Read on the GUI thread when a window starts or the system announces a
// change (WM_SETTINGCHANGE, WM_SYSCOLORCHANGE).
#pragma once

#include <windows.h>

#include "front/cand_palette.h"

namespace kavri {

SystemLook readSystemLook();

// Whether a WM_SETTINGCHANGE or WM_SYSCOLORCHANGE may have changed the look.
bool isLookChange(UINT msg, LPARAM lParam);

// The palette for the user's theme under the system's look now.
CandPalette currentPalette(ColorTheme theme);

}  // namespace kavri
