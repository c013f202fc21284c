// The tray icon of the hidden main window: its mode icon and tooltip, the first-run balloon,
// the popup menu and the main window's procedure that serves the menu commands.
// GUI thread only.
#pragma once

#include <windows.h>

namespace kavri {

inline constexpr UINT kMsgTrayCallback = WM_USER + 1;

// Adds the icon owned by mainWindow, then shows the current mode on it.
void trayAdd(HWND mainWindow);
void trayRemove();
// Icon 1 and "kavri（中文）" in Chinese mode, icon 2 and "kavri（英文）" otherwise.
void updateTrayTip();
// While the window in front runs above our integrity level, the tooltip says that kavri
// cannot type there.
void traySetCannotType(bool cannot);
// The first-run balloon over the icon.
void trayShowWelcomeBalloon();

LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace kavri
