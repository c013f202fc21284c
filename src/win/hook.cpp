// Win32 side of the keyboard front end: the WH_KEYBOARD_LL callback, SendInput output
// and the front-end interface over the candidate window and the system's key state.
#include "win/hook.h"

#include <windows.h>

#include "front/hook_dispatch.h"
#include "win/candidate.h"
#include "win/uia_caret.h"

namespace kavri {

namespace {

HHOOK s_hook = nullptr;
void (*s_onModeSwitch)() = nullptr;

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

class WinFrontEnd final : public FrontEnd {
 public:
  void typeUnits(const WideText& units) override {
    for (wchar_t unit : units) {
      sendUnit(unit, 0);
      sendUnit(unit, KEYEVENTF_KEYUP);
    }
  }
  void candUpdate() override { kavri::candUpdate(); }
  void candHide() override { kavri::candHide(); }
  bool candTurnPage(int delta) override { return kavri::candTurnPage(delta); }
  int candPage() const override { return kavri::candPage(); }
  int candPageCount() const override { return kavri::candPageCount(); }
  void updateTrayTip() override {
    if (s_onModeSwitch) s_onModeSwitch();
  }
  bool shiftHeld() const override { return keyHeld(VK_SHIFT); }
  bool capsLockOn() const override { return (GetKeyState(VK_CAPITAL) & 1) != 0; }
  bool numLockOn() const override { return (GetKeyState(VK_NUMLOCK) & 1) != 0; }
  bool modifierHeld() const override { return kavri::modifierHeld(); }
  uint64_t nowMs() const override { return GetTickCount64(); }
  void debugLog(const std::string& line) override { dbgLogA("%s", line.c_str()); }
};

WinFrontEnd s_frontEnd;
KeyDispatch s_dispatch(s_frontEnd);

LRESULT CALLBACK llHookProc(int code, WPARAM message, LPARAM lParam) {
  if (code != HC_ACTION) return CallNextHookEx(s_hook, code, message, lParam);
  const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
  KeyEvent ev;
  ev.vk = key->vkCode;
  ev.injected = (key->flags & LLKHF_INJECTED) != 0;
  // Wine leaves LLKHF_ALTDOWN clear; the key state tells the same. Alt's own key-down
  // counts as Alt held, as the flag has it on Windows.
  ev.altDown = (key->flags & LLKHF_ALTDOWN) != 0 || keyHeld(VK_MENU) ||
               key->vkCode == VK_LMENU || key->vkCode == VK_RMENU;
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
    ev.down = true;
  else if (message == WM_KEYUP || message == WM_SYSKEYUP)
    ev.down = false;
  else
    return CallNextHookEx(s_hook, code, message, lParam);
  if (s_dispatch.handle(ev) == KeyAction::swallow) return 1;
  return CallNextHookEx(s_hook, code, message, lParam);
}

}  // namespace

bool hookInstall() {
  if (s_hook) return true;
  s_hook = SetWindowsHookExW(WH_KEYBOARD_LL, llHookProc, GetModuleHandleW(nullptr), 0);
  return s_hook != nullptr;
}

void hookRemove() {
  if (!s_hook) return;
  UnhookWindowsHookEx(s_hook);
  s_hook = nullptr;
}

bool modifierHeld() {
  return keyHeld(VK_CONTROL) || keyHeld(VK_MENU) || keyHeld(VK_LWIN) || keyHeld(VK_RWIN);
}

void sendTextUtf8(std::string_view text) {
  kavri::sendTextUtf8(s_frontEnd, text);
}

void hookSetModeSwitched(void (*onSwitch)()) {
  s_onModeSwitch = onSwitch;
}

}  // namespace kavri
