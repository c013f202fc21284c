// Win32 side of the keyboard front end: the WH_KEYBOARD_LL callback turns the system's
// key data into a key event, and SendInput types what the session answers.
#include "win/hook.h"

#include <windows.h>

namespace kavri {

namespace {

HHOOK s_hook = nullptr;
InputSession* s_session = nullptr;
ReplyHandler s_onReply = nullptr;
HWND s_own = nullptr;
HWND s_lastTyping = nullptr;

bool keyHeld(int key) {
  return GetAsyncKeyState(key) < 0;
}

// One keystroke carrying a UTF-16 unit; each goes out by its own SendInput call.
void sendUnit(wchar_t unit, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = 0;
  input.ki.wScan = static_cast<WORD>(unit);
  input.ki.dwFlags = KEYEVENTF_UNICODE | flags;
  input.ki.time = 0;
  input.ki.dwExtraInfo = 0;
  SendInput(1, &input, sizeof(INPUT));
}

KeyEvent keyEventFrom(const KBDLLHOOKSTRUCT& key, bool down) {
  KeyEvent ev;
  ev.vk = key.vkCode;
  ev.down = down;
  ev.injected = (key.flags & LLKHF_INJECTED) != 0;
  // Wine leaves LLKHF_ALTDOWN clear; the key state tells the same. Alt's own key-down
  // counts as Alt held, as the flag has it on Windows.
  ev.altDown = (key.flags & LLKHF_ALTDOWN) != 0 || keyHeld(VK_MENU) || key.vkCode == VK_LMENU ||
               key.vkCode == VK_RMENU;
  ev.shift = keyHeld(VK_SHIFT);
  ev.capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
  ev.numLock = (GetKeyState(VK_NUMLOCK) & 1) != 0;
  ev.modifier = modifierHeld();
  ev.timeMs = GetTickCount64();
  return ev;
}

LRESULT CALLBACK llHookProc(int code, WPARAM message, LPARAM lParam) {
  if (code != HC_ACTION || !s_session) return CallNextHookEx(s_hook, code, message, lParam);
  const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
  bool down = false;
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
    down = true;
  else if (message != WM_KEYUP && message != WM_SYSKEYUP)
    return CallNextHookEx(s_hook, code, message, lParam);
  if ((key->flags & LLKHF_INJECTED) != 0) return CallNextHookEx(s_hook, code, message, lParam);
  HWND foreground = GetForegroundWindow();
  if (s_own && foreground == s_own) return CallNextHookEx(s_hook, code, message, lParam);
  if (down && foreground) s_lastTyping = foreground;
  const Reply reply = s_session->handle(keyEventFrom(*key, down));
  if (s_onReply) s_onReply(reply);
  if (reply.action == KeyAction::swallow) return 1;
  return CallNextHookEx(s_hook, code, message, lParam);
}

}  // namespace

bool hookInstall(InputSession& session, ReplyHandler onReply) {
  s_session = &session;
  s_onReply = onReply;
  if (s_hook) return true;
  s_hook = SetWindowsHookExW(WH_KEYBOARD_LL, llHookProc, GetModuleHandleW(nullptr), 0);
  return s_hook != nullptr;
}

void hookSetOwnWindow(HWND own) {
  s_own = own;
}

HWND hookLastTypingWindow() {
  return s_lastTyping;
}

void hookRemove() {
  if (s_hook) UnhookWindowsHookEx(s_hook);
  s_hook = nullptr;
  s_session = nullptr;
}

bool modifierHeld() {
  return keyHeld(VK_CONTROL) || keyHeld(VK_MENU) || keyHeld(VK_LWIN) || keyHeld(VK_RWIN);
}

void typeUnits(const WideText& units) {
  for (wchar_t unit : units) {
    sendUnit(unit, 0);
    sendUnit(unit, KEYEVENTF_KEYUP);
  }
}

}  // namespace kavri
