// The system's answers for where kavri stands aside (front/stand_aside.h): the foreground
// window's class and program, its focused control, its process's integrity level.
// GUI thread only.
#pragma once

#include <windows.h>

#include "front/stand_aside.h"

namespace kavri {

// For a key-down: cheap enough for every key (the program name is kept per window).
StandAside keysStandAsideFor(HWND foreground);
// On a foreground change: the window runs above our integrity level.
bool cannotTypeIn(HWND foreground);

}  // namespace kavri
