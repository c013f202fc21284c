// The DPI of the monitor a window is on, for windows that scale their layout by hand.
#pragma once

#include <windows.h>

namespace kavri {

// GetDpiForWindow where the system has it, else the screen's LOGPIXELSY; 96 when unknown.
unsigned dpiForWindow(HWND hwnd);

}  // namespace kavri
