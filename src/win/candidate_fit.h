// What the candidate layout needs to keep the window on the screen, from the window
// system: text widths in the candidate window's fonts at its DPI (on a memory device
// context of its own, so the keyboard path never waits for the window) and the width of
// the work area the window will go to. GUI thread only.
#pragma once

#include <windows.h>

#include "front/candidate_layout.h"

namespace kavri {

// The one fit of the process, following the candidate window's DPI.
const CandFit& candidateFit();

// The width of the work area of the monitor the user types on (the foreground window's;
// the placement keeps the window there).
int candidateWorkAreaWidth();

}  // namespace kavri
