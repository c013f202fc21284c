// Win32 side of the keyboard front end: the WH_KEYBOARD_LL callback turns the system's
// key data into a key event, and SendInput types what the session answers. The callback
// only computes the reply and types; the candidate window is placed after it returns.
#include "win/hook.h"

#include <windows.h>

#include <vector>

#include "front/hook_watch.h"
#include "front/text_strokes.h"
#include "win/stand_aside_win.h"
#include "win/uia_caret.h"

namespace kavri {

namespace {

// ToUnicodeEx leaves the keyboard state alone (Windows 10 1607 and newer): a dead key
// typed into the application still combines with the next key.
constexpr UINT kToUnicodeKeepState = 0x4;
// An unassigned key code: the probe's key-up means nothing to any program.
constexpr WORD kProbeVk = 0xE8;
// A callback slower than this is logged: Windows removes a hook that keeps overrunning.
constexpr uint64_t kSlowCallbackMs = 50;

HHOOK s_hook = nullptr;
InputSession* s_session = nullptr;
ReplyHandler s_onReply = nullptr;
HWND s_own = nullptr;
HWND s_lastTyping = nullptr;
HookWatch s_watch;
bool s_sessionNotices = false;  // the main window gets WM_WTSSESSION_CHANGE

// Looked up at run time: the session notifications are a nicety, not a need. The library
// stays loaded for the process.
void* wtsFunction(const char* name) {
  static HMODULE s_wts = LoadLibraryW(L"wtsapi32.dll");
  return s_wts ? reinterpret_cast<void*>(GetProcAddress(s_wts, name)) : nullptr;
}

bool keyHeld(int key) {
  return GetAsyncKeyState(key) < 0;
}

// What the key types on the layout of the thread it goes to, read on a copy of the key
// state; 0 for a dead key, a key that types nothing or more than one unit.
char16_t charOfKey(const KBDLLHOOKSTRUCT& key, HWND foreground) {
  BYTE state[256] = {};
  for (const int k : {VK_SHIFT, VK_LSHIFT, VK_RSHIFT, VK_CONTROL, VK_LCONTROL, VK_RCONTROL, VK_MENU,
                      VK_LMENU, VK_RMENU}) {
    if (keyHeld(k)) state[k] = 0x80;
  }
  if ((GetKeyState(VK_CAPITAL) & 1) != 0) state[VK_CAPITAL] = 0x01;
  const DWORD thread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  HKL layout = GetKeyboardLayout(thread);
  wchar_t out[4] = {};
  const int n = ToUnicodeEx(key.vkCode, key.scanCode, state, out, 4, kToUnicodeKeepState, layout);
  if (n != 1 || out[0] < 0x20) return 0;
  return static_cast<char16_t>(out[0]);
}

KeyEvent keyEventFrom(const KBDLLHOOKSTRUCT& key, bool down, HWND foreground) {
  KeyEvent ev;
  ev.vk = key.vkCode;
  ev.down = down;
  // Wine leaves LLKHF_ALTDOWN clear; the key state tells the same. Alt's own key-down
  // counts as Alt held, as the flag has it on Windows.
  ev.altDown = (key.flags & LLKHF_ALTDOWN) != 0 || keyHeld(VK_MENU) || key.vkCode == VK_LMENU ||
               key.vkCode == VK_RMENU;
  ev.shift = keyHeld(VK_SHIFT);
  ev.capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
  ev.numLock = (GetKeyState(VK_NUMLOCK) & 1) != 0;
  ev.modifier = modifierHeld();
  ev.timeMs = GetTickCount64();
  if (down) ev.ch = charOfKey(key, foreground);
  return ev;
}

void carryOut(const Reply& reply) {
  if (s_onReply) s_onReply(reply);
}

// Synthesized keys of other programs (an on-screen keyboard) are typing like any other;
// only ours, and whole characters injected as such, go straight on.
bool passesAtOnce(const KBDLLHOOKSTRUCT& key) {
  if ((key.flags & LLKHF_INJECTED) == 0) return false;
  return key.dwExtraInfo == kOwnInputMark || key.vkCode == VK_PACKET;
}

LRESULT CALLBACK llHookProc(int code, WPARAM message, LPARAM lParam) {
  if (code != HC_ACTION || !s_session) return CallNextHookEx(s_hook, code, message, lParam);
  const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
  s_watch.keySeen(GetTickCount64());
  if (key->dwExtraInfo == kHookProbeMark && key->vkCode == kProbeVk) return 1;
  bool down = false;
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
    down = true;
  else if (message != WM_KEYUP && message != WM_SYSKEYUP)
    return CallNextHookEx(s_hook, code, message, lParam);
  if (passesAtOnce(*key)) return CallNextHookEx(s_hook, code, message, lParam);
  HWND foreground = GetForegroundWindow();
  if (s_own && foreground == s_own) return CallNextHookEx(s_hook, code, message, lParam);
  if (down) {
    if (foreground) s_lastTyping = foreground;
    // A foreground change the window events did not report reaches the session here.
    if (foreground && foreground != s_session->targetWindow())
      carryOut(s_session->focusMoved(foreground));
    const StandAside aside = keysStandAsideFor(foreground);
    if (aside != StandAside::none) {
      if (s_session->inputActive()) carryOut(s_session->cancelInput());
      return CallNextHookEx(s_hook, code, message, lParam);
    }
  }
  const uint64_t start = GetTickCount64();
  const Reply reply = s_session->handle(keyEventFrom(*key, down, foreground));
  carryOut(reply);
  if (const uint64_t ms = GetTickCount64() - start; ms > kSlowCallbackMs) {
    dbgLogA("HOOK slow ms=%llu vk=0x%02lX", static_cast<unsigned long long>(ms),
            static_cast<unsigned long>(key->vkCode));
  }
  if (reply.action == KeyAction::swallow) return 1;
  return CallNextHookEx(s_hook, code, message, lParam);
}

HHOOK installHook() {
  return SetWindowsHookExW(WH_KEYBOARD_LL, llHookProc, GetModuleHandleW(nullptr), 0);
}

void sendProbe() {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = kProbeVk;
  input.ki.dwFlags = KEYEVENTF_KEYUP;
  input.ki.dwExtraInfo = static_cast<ULONG_PTR>(kHookProbeMark);
  SendInput(1, &input, sizeof(INPUT));
}

// When the system last saw input, on the 64-bit clock (its own is 32 bits and wraps).
uint64_t lastInputTick(uint64_t now) {
  LASTINPUTINFO info{};
  info.cbSize = sizeof(info);
  if (!GetLastInputInfo(&info)) return 0;
  const DWORD since = static_cast<DWORD>(now) - info.dwTime;
  return now >= since ? now - since : 0;
}

}  // namespace

bool hookInstall(InputSession& session, ReplyHandler onReply) {
  s_session = &session;
  s_onReply = onReply;
  if (s_hook) return true;
  s_hook = installHook();
  if (s_hook) s_watch.reinstalled(GetTickCount64());
  return s_hook != nullptr;
}

void hookSetOwnWindow(HWND own) {
  s_own = own;
  if (!own) return;
  SetTimer(own, kTimerHookWatch, kHookWatchPeriodMs, nullptr);
  using RegisterFn = BOOL(WINAPI*)(HWND, DWORD);
  auto reg = reinterpret_cast<RegisterFn>(wtsFunction("WTSRegisterSessionNotification"));
  constexpr DWORD kThisSession = 0;  // NOTIFY_FOR_THIS_SESSION
  s_sessionNotices = reg && reg(own, kThisSession);
  if (!s_sessionNotices) dbgLogA("HOOK no session notifications");
}

HWND hookLastTypingWindow() {
  return s_lastTyping;
}

void hookRemove() {
  if (s_hook) UnhookWindowsHookEx(s_hook);
  s_hook = nullptr;
  s_session = nullptr;
  if (s_sessionNotices && s_own) {
    using UnregisterFn = BOOL(WINAPI*)(HWND);
    if (auto unreg =
            reinterpret_cast<UnregisterFn>(wtsFunction("WTSUnRegisterSessionNotification")))
      unreg(s_own);
    s_sessionNotices = false;
  }
}

void hookDrop() {
  if (s_hook) UnhookWindowsHookEx(s_hook);
  s_hook = nullptr;
  dbgLogA("HOOK dropped");
}

bool hookReinstall(const char* why) {
  if (!s_session) return false;
  if (s_hook) UnhookWindowsHookEx(s_hook);
  s_hook = installHook();
  dbgLogA("HOOK reinstall why=%s ok=%d", why, s_hook ? 1 : 0);
  if (s_hook) s_watch.reinstalled(GetTickCount64());
  return s_hook != nullptr;
}

void hookWatchTick(bool foregroundAbove) {
  if (!s_session) return;
  const uint64_t now = GetTickCount64();
  if (foregroundAbove) {
    s_watch.blind(now);
    return;
  }
  switch (s_watch.tick(lastInputTick(now), now)) {
    case WatchStep::probe:
      dbgLogA("HOOK probe");
      sendProbe();
      break;
    case WatchStep::reinstall:
      hookReinstall("probe-unseen");
      break;
    case WatchStep::none:
      break;
  }
}

void hookSystemEvent(SystemEvent event, const char* name) {
  dbgLogA("HOOK system-event %s", name);
  if (HookWatch::reinstallAfter(event)) hookReinstall(name);
}

bool modifierHeld() {
  return keyHeld(VK_CONTROL) || keyHeld(VK_MENU) || keyHeld(VK_LWIN) || keyHeld(VK_RWIN);
}

void typeUnits(const WideText& units) {
  const std::vector<UnitStroke> strokes = unitStrokes(units);
  if (strokes.empty()) return;
  std::vector<INPUT> inputs(strokes.size());
  for (size_t i = 0; i < strokes.size(); ++i) {
    INPUT& input = inputs[i];
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = 0;
    input.ki.wScan = static_cast<WORD>(strokes[i].unit);
    input.ki.dwFlags = KEYEVENTF_UNICODE | (strokes[i].up ? KEYEVENTF_KEYUP : 0);
    input.ki.time = 0;
    input.ki.dwExtraInfo = static_cast<ULONG_PTR>(kOwnInputMark);
  }
  // One call: the system then never slips another key in between the units.
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  if (sent != inputs.size()) {
    dbgLogA("TYPE sent=%u of %u err=%lu", sent, static_cast<unsigned>(inputs.size()),
            GetLastError());
  }
}

}  // namespace kavri
