// Tray icon, menu and main window procedure.
#include "win/main_tray.h"

#include <shellapi.h>

#include <optional>

#include "front/main_options.h"
#include "front/main_texts.h"
#include "front/stand_aside.h"
#include "win/hook.h"
#include "win/main_app.h"
#include "win/main_demo.h"
#include "win/main_system.h"
#include "win/uia_caret.h"

namespace kavri {

NOTIFYICONDATAW g_nid{};

namespace {

bool s_cannotType = false;

// Owner of a popup menu handle.
class UniqueMenu {
 public:
  explicit UniqueMenu(HMENU menu) : menu_(menu) {}
  ~UniqueMenu() {
    if (menu_) DestroyMenu(menu_);
  }
  UniqueMenu(const UniqueMenu&) = delete;
  UniqueMenu& operator=(const UniqueMenu&) = delete;
  HMENU get() const { return menu_; }

 private:
  HMENU menu_;
};

void onCommand(HWND hwnd, unsigned id);

void showTrayMenu(HWND hwnd) {
  UniqueMenu menu(CreatePopupMenu());
  if (!menu.get()) return;
  for (const TrayMenuItem& item : trayMenu(appRoot().session.chineseMode(), autorunEnabled(),
                                           appRoot().engine.settings().script)) {
    if (item.id == 0) {
      AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu.get(), item.checked ? MF_STRING | MF_CHECKED : MF_STRING, item.id,
                  item.text.c_str());
      // The dot of a choice among several instead of the tick.
      if (item.radio && item.checked)
        CheckMenuRadioItem(menu.get(), kCmdScriptFirst, kCmdScriptLast, item.id, MF_BYCOMMAND);
    }
  }
  POINT pt{};
  GetCursorPos(&pt);
  // The application typed into last; the tray itself is the foreground by now.
  HWND previous = hookLastTypingWindow();
  // Without it the menu stays open when the user clicks elsewhere.
  SetForegroundWindow(hwnd);
  dbgLogA("TRAY menu at %ld,%ld", pt.x, pt.y);
  const UINT command = static_cast<UINT>(TrackPopupMenu(
      menu.get(), TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, 0, hwnd, nullptr));
  dbgLogA("TRAY menu closed, command %u", command);
  // Forces the switch away from the hidden window; without it the next menu opened from
  // the tray can close again at once.
  PostMessageW(hwnd, WM_NULL, 0, 0);
  // The keys belong to the application the user was typing in, not to our hidden window.
  if (previous && previous != hwnd && IsWindow(previous)) SetForegroundWindow(previous);
  if (command != 0) onCommand(hwnd, command);
}

// Takes effect from the next key, as the settings window's choice does, and is saved.
void setScript(OutputScript script) {
  Settings& s = appRoot().engine.settings();
  if (s.script == script) return;
  s.script = script;
  dbgLogA("TRAY script=%d", static_cast<int>(script));
  scheduleSave();
}

void onCommand(HWND hwnd, unsigned id) {
  if (const std::optional<OutputScript> script = scriptOfCommand(id)) {
    setScript(*script);
    return;
  }
  switch (id) {
    case kCmdChineseMode:
      setChineseMode(!appRoot().session.chineseMode());
      break;
    case kCmdAutorun:
      autorunToggle();
      break;
    case kCmdSettings:
      openSettingsWindow();
      break;
    case kCmdNames:
      openNamesWindow();
      break;
    case kCmdLearned:
      openLearnedWindow();
      break;
    case kCmdUserDir:
      openUserDirWindow();
      break;
    case kCmdAbout:
      showAbout(hwnd);
      break;
    case kCmdUninstall:
      uninstallApp(hwnd);
      break;
    case kCmdExit:
      PostQuitMessage(0);
      break;
    default:
      break;
  }
}

void onPowerEvent(WPARAM event) {
  if (event == PBT_APMSUSPEND)
    hookSystemEvent(SystemEvent::suspend, "suspend");
  else if (event == PBT_APMRESUMEAUTOMATIC || event == PBT_APMRESUMESUSPEND)
    hookSystemEvent(SystemEvent::resume, "resume");
}

void onSessionChange(WPARAM event) {
  switch (event) {
    case WTS_SESSION_UNLOCK:
      hookSystemEvent(SystemEvent::sessionUnlock, "unlock");
      break;
    case WTS_CONSOLE_CONNECT:
    case WTS_REMOTE_CONNECT:
    case WTS_SESSION_LOGON:
      hookSystemEvent(SystemEvent::sessionConnect, "session-connect");
      break;
    default:
      hookSystemEvent(SystemEvent::other, "session-change");
      break;
  }
}

}  // namespace

void trayAdd(HWND mainWindow) {
  g_nid.cbSize = sizeof(g_nid);
  g_nid.hWnd = mainWindow;
  g_nid.uID = 1;
  g_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  g_nid.uCallbackMessage = kMsgTrayCallback;
  g_nid.hIcon = LoadIconW(g_hInst, MAKEINTRESOURCEW(1));
  if (!g_nid.hIcon) g_nid.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
  Shell_NotifyIconW(NIM_ADD, &g_nid);
  updateTrayTip();
}

void trayRemove() {
  if (g_nid.hWnd) Shell_NotifyIconW(NIM_DELETE, &g_nid);
  g_nid.hWnd = nullptr;
}

void updateTrayTip() {
  if (!g_nid.hWnd) return;
  // Icons from resources are shared and never destroyed.
  if (HICON icon =
          LoadIconW(g_hInst, MAKEINTRESOURCEW(trayIconId(appRoot().session.chineseMode())))) {
    g_nid.hIcon = icon;
    g_nid.uFlags |= NIF_ICON;
  }
  const std::wstring tip = s_cannotType ? elevatedTip() : trayTip(appRoot().session.chineseMode());
  lstrcpynW(g_nid.szTip, tip.c_str(), ARRAYSIZE(g_nid.szTip));
  g_nid.uFlags |= NIF_TIP;
  // The welcome balloon is shown once, not with every later change of the mode.
  g_nid.uFlags &= ~static_cast<UINT>(NIF_INFO);
  Shell_NotifyIconW(NIM_MODIFY, &g_nid);
}

void traySetCannotType(bool cannot) {
  if (cannot == s_cannotType) return;
  s_cannotType = cannot;
  dbgLogA("TRAY cannot-type=%d", cannot ? 1 : 0);
  updateTrayTip();
}

void trayShowWelcomeBalloon() {
  if (!g_nid.hWnd) return;
  g_nid.uFlags |= NIF_INFO;
  lstrcpynW(g_nid.szInfoTitle, kWelcomeBalloonTitle, ARRAYSIZE(g_nid.szInfoTitle));
  lstrcpynW(g_nid.szInfo, kWelcomeBalloonText, ARRAYSIZE(g_nid.szInfo));
  g_nid.dwInfoFlags = NIIF_INFO;
  Shell_NotifyIconW(NIM_MODIFY, &g_nid);
}

LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kMsgTrayCallback:
      if (lParam != WM_MOUSEMOVE) dbgLogA("TRAY callback 0x%x", static_cast<unsigned>(lParam));
      if (lParam == WM_LBUTTONUP || lParam == WM_RBUTTONUP)
        showTrayMenu(hwnd);
      else if (lParam == WM_LBUTTONDBLCLK)
        openNamesWindow();
      return 0;
    case WM_COMMAND:
      onCommand(hwnd, LOWORD(wParam));
      return 0;
    case kMsgSaveDue:
      scheduleSave();
      return 0;
    case kMsgForegroundChanged:
      foregroundChanged(reinterpret_cast<HWND>(wParam));
      return 0;
    case kMsgDropHook:
      hookDrop();
      return 0;
    case WM_TIMER:
      if (wParam == kTimerHookWatch) hookWatchTick(foregroundAboveUs());
      if (wParam == kTimerForeground) foregroundChanged(GetForegroundWindow());
      return 0;
    case WM_POWERBROADCAST:
      onPowerEvent(wParam);
      return TRUE;
    case WM_WTSSESSION_CHANGE:
      onSessionChange(wParam);
      return 0;
    case kMsgDemoCand:
    case kMsgDemoSymbol:
      handleDemoMessage(msg, wParam);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace kavri
