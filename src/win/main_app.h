// The composition root of kavri.exe: the one engine, symbol table, input session and
// background save writer of the process, and the carrying out of the session's replies.
// GUI thread only, but for the writer's own thread.
#pragma once

#include <windows.h>

#include <string>

#include "core/engine.h"
#include "core/engine_saver.h"
#include "core/symbol.h"
#include "front/hook_session.h"

namespace kavri {

struct AppRoot {
  Engine engine;
  Symbols symbols;
  InputSession session{engine, symbols};
  std::wstring userDir;
  std::wstring dataDir;
  HWND mainWindow = nullptr;  // hidden; owns the tray icon and receives kMsgSaveDue
};

// Created on first use by the start-up code; lives until the process ends.
AppRoot& appRoot();

// Posted to the main window when a save is due, so that the snapshot is taken after the
// keyboard hook's callback has returned.
inline constexpr UINT kMsgSaveDue = WM_APP + 7;
// Posted by the foreground WinEvent with the new foreground window in wParam.
inline constexpr UINT kMsgForegroundChanged = WM_APP + 8;
// Removes the keyboard hook as Windows does after a stall, without telling the watch: the
// end-to-end tests check that the watch puts it back.
inline constexpr UINT kMsgDropHook = WM_APP + 9;
// While something is composed (or the tray warns about the window in front), the main
// window also looks at the foreground window on this timer: not every system reports
// every change as an event.
inline constexpr UINT_PTR kTimerForeground = 8;
inline constexpr UINT kForegroundPollMs = 250;

// Hides or shows the candidate window, types the text, updates the tray and posts a due save.
void applyReply(const Reply& reply);
// The foreground window changed: the composition of the old one is cancelled, and the
// tray says when kavri cannot type into the new one.
void foregroundChanged(HWND window);
// The window in front runs above our integrity level (as last checked).
bool foregroundAboveUs();
// The mouse's page turn on the candidate window.
void turnCandidatePage(int delta);
// Chinese input on or off (the tray menu).
void setChineseMode(bool on);

// Takes a snapshot of the user data and hands it to the background writer.
void scheduleSave();
// Saves and waits (bounded) until everything is written: before exit, restart, uninstall and
// the move of the user data. False when a save is still pending or failed.
bool saveAndWait();
// Ends the background writer after a last save; once, at exit.
void stopSaving();

}  // namespace kavri
