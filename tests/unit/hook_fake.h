// Typing scenarios for the input session: a recorder of its replies that plays the
// candidate window and the focused application, and a keyboard that turns scripts such as
// "nihao{Space}" or "{Alt+f}x" into key events on a US layout.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "core/symbol.h"
#include "core/utf.h"
#include "core_test_util.h"
#include "front/hook_session.h"

namespace kavri::test {

inline std::string keysFixtureDir() {
  return std::string(KAVRI_FIXTURE_DIR) + "/keys";
}

// UTF-16 units back to UTF-8, so that expectations read as text.
inline std::string utf8FromUnits(const WideText& units) {
  return utf8FromUtf16(units);
}

inline constexpr uint32_t kVkCtrl = 0xA2;  // left Ctrl
inline constexpr uint32_t kVkCapital = 0x14;
inline constexpr uint32_t kVkLWin = 0x5B;

// Records what the session's replies ask of the window, the tray and the focused
// application, in the order the Win32 glue carries them out.
class Recorder {
 public:
  std::set<uint32_t> held;  // keys down as the system's key state sees them
  bool caps = false;
  bool numLock = true;
  uint64_t clock = 100000;
  CandSnapshot shown;  // what the window shows while visible
  bool visible = false;
  WideText typed;  // every unit typed, in order
  int typeCalls = 0;
  std::string appText;  // what the application shows: typed text and passed keys
  int trayTips = 0;
  int saves = 0;
  std::vector<std::string> logLines;
  std::vector<std::string> trace;  // window changes and typed texts in order

  void apply(const Reply& r) {
    logLines.insert(logLines.end(), r.log.begin(), r.log.end());
    if (r.window == WindowChange::hide) {
      trace.push_back("hide");
      visible = false;
    }
    if (!r.typed.empty()) {
      trace.push_back("type " + utf8FromUnits(r.typed));
      ++typeCalls;
      typed += r.typed;
      appText += utf8FromUnits(r.typed);
    }
    if (r.window == WindowChange::show) {
      trace.push_back("update");
      shown = r.view;
      visible = true;
    }
    if (r.modeChanged) ++trayTips;
    if (r.saveDue) ++saves;
  }

  bool shiftHeld() const { return held.count(vk::kLShift) || held.count(vk::kRShift); }
  bool modifierHeld() const {
    return held.count(kVkCtrl) || held.count(vk::kLMenu) || held.count(vk::kRMenu) ||
           held.count(kVkLWin);
  }
  int page() const { return shown.layout.page; }
  int pageCount() const { return shown.layout.pageCount; }
};

// A US keyboard: script characters become presses (with Shift where the character needs
// it); {Name} is a special key, {Shift+x}/{Ctrl+x}/{Alt+x} a chord, {Shift} {RShift}
// {Alt} a lone tap, {Caps} toggles Caps Lock, {down:K}/{up:K} one event, {+N} waits N ms.
class Keyboard {
 public:
  Keyboard(Engine& eng, Symbols& sym) : session(eng, sym) {}

  Recorder fe;
  InputSession session;
  int swallowedDowns = 0;
  int swallowedUps = 0;

  // Milliseconds between two key events.
  static constexpr uint64_t kStepMs = 10;

  void type(std::string_view script) {
    for (size_t i = 0; i < script.size(); ++i) {
      if (script[i] != '{') {
        typeChar(script[i]);
        continue;
      }
      const size_t end = script.find('}', i);
      ASSERT_NE(end, std::string_view::npos) << script;
      token(std::string(script.substr(i + 1, end - i - 1)));
      i = end;
    }
  }

  KeyAction down(uint32_t key) { return event(key, true); }
  KeyAction up(uint32_t key) { return event(key, false); }
  void tap(uint32_t key) {
    down(key);
    up(key);
  }

  // An event the system marks as synthesized.
  KeyAction injected(uint32_t key) {
    KeyEvent ev = eventFor(key, true);
    ev.injected = true;
    return deliver(session.handle(ev));
  }

  // Carries out a reply as the Win32 glue does; a due save is written at once.
  KeyAction deliver(const Reply& r) {
    fe.apply(r);
    if (r.saveDue) session.engine().persistUserData();
    return r.action;
  }

 private:
  KeyEvent eventFor(uint32_t key, bool isDown) const {
    KeyEvent ev;
    ev.vk = key;
    ev.down = isDown;
    const bool alt = fe.held.count(vk::kLMenu) || fe.held.count(vk::kRMenu);
    ev.altDown = isDown ? alt || key == vk::kLMenu || key == vk::kRMenu
                        : alt && key != vk::kLMenu && key != vk::kRMenu;
    ev.shift = fe.shiftHeld();
    ev.capsLock = fe.caps;
    ev.numLock = fe.numLock;
    ev.modifier = fe.modifierHeld();
    ev.timeMs = fe.clock;
    ev.ch = usChar(key, ev.shift);
    return ev;
  }

  // What the key types on the US layout, as the system's layout lookup answers it.
  static char16_t usChar(uint32_t key, bool shift) {
    if (key >= 'A' && key <= 'Z') return static_cast<char16_t>(shift ? key : key + 0x20);
    for (const auto& [c, k, s] : usKeys())
      if (k == key && s == shift) return static_cast<char16_t>(c);
    return 0;
  }

  KeyAction event(uint32_t key, bool isDown) {
    const KeyAction action = deliver(session.handle(eventFor(key, isDown)));
    // The key state changes after the hook has seen the event, as with a low-level hook.
    if (isDown) {
      if (action == KeyAction::pass) application(key);
      if (action == KeyAction::swallow) ++swallowedDowns;
      fe.held.insert(key);
      if (key == kVkCapital) fe.caps = !fe.caps;
    } else {
      if (action == KeyAction::swallow) ++swallowedUps;
      fe.held.erase(key);
    }
    fe.clock += kStepMs;
    return action;
  }

  // The focused application's reaction to a key it receives.
  void application(uint32_t key) {
    if (key == vk::kLShift || key == vk::kRShift || key == kVkCtrl || key == vk::kLMenu ||
        key == vk::kRMenu || key == kVkCapital || key == kVkLWin)
      return;
    const bool shift = fe.shiftHeld();
    if (fe.modifierHeld()) {
      std::string chord = fe.held.count(kVkCtrl) ? "Ctrl+" : "Alt+";
      fe.appText += "[" + chord + keyName(key, true) + "]";
      return;
    }
    if (key >= 'A' && key <= 'Z') {
      const bool upper = shift != fe.caps;
      fe.appText += static_cast<char>(upper ? key : key + 0x20);
      return;
    }
    if (key == vk::kBack) {
      while (!fe.appText.empty() && (fe.appText.back() & 0xC0) == 0x80) fe.appText.pop_back();
      if (!fe.appText.empty()) fe.appText.pop_back();
      return;
    }
    if (key >= vk::kNumpad0 && key <= vk::kNumpad9 && fe.numLock) {
      fe.appText += static_cast<char>('0' + key - vk::kNumpad0);
      return;
    }
    for (const auto& [c, k, s] : usKeys())
      if (k == key && s == shift) {
        fe.appText += c;
        return;
      }
    fe.appText += "[" + keyName(key, shift) + "]";
  }

  struct UsKey {
    char c;
    uint32_t key;
    bool shift;
  };
  static const std::vector<UsKey>& usKeys() {
    static const std::vector<UsKey> keys = [] {
      std::vector<UsKey> k;
      const char* digitsShifted = ")!@#$%^&*(";
      for (int d = 0; d <= 9; ++d) {
        k.push_back({static_cast<char>('0' + d), static_cast<uint32_t>('0' + d), false});
        k.push_back({digitsShifted[d], static_cast<uint32_t>('0' + d), true});
      }
      const std::vector<std::pair<uint32_t, const char*>> oem = {
          {0xBA, ";:"}, {0xBB, "=+"}, {0xBC, ",<"},  {0xBD, "-_"}, {0xBE, ".>"}, {0xBF, "/?"},
          {0xC0, "`~"}, {0xDB, "[{"}, {0xDC, "\\|"}, {0xDD, "]}"}, {0xDE, "'\""}};
      for (const auto& [key, chars] : oem) {
        k.push_back({chars[0], key, false});
        k.push_back({chars[1], key, true});
      }
      k.push_back({' ', vk::kSpace, false});
      k.push_back({'\n', vk::kReturn, false});
      k.push_back({'\t', vk::kTab, false});
      return k;
    }();
    return keys;
  }

  static const std::vector<std::pair<std::string, uint32_t>>& names() {
    static const std::vector<std::pair<std::string, uint32_t>> n = {{"Esc", vk::kEscape},
                                                                    {"Enter", vk::kReturn},
                                                                    {"Space", vk::kSpace},
                                                                    {"Tab", vk::kTab},
                                                                    {"Back", vk::kBack},
                                                                    {"Del", vk::kDelete},
                                                                    {"Up", vk::kUp},
                                                                    {"Down", vk::kDown},
                                                                    {"Left", vk::kLeft},
                                                                    {"Right", vk::kRight},
                                                                    {"PgUp", 0x21},
                                                                    {"PgDn", 0x22},
                                                                    {"End", 0x23},
                                                                    {"Home", 0x24},
                                                                    {"KpAdd", vk::kAdd},
                                                                    {"KpSub", vk::kSubtract},
                                                                    {"LShift", vk::kLShift},
                                                                    {"RShift", vk::kRShift},
                                                                    {"Alt", vk::kLMenu},
                                                                    {"Ctrl", kVkCtrl},
                                                                    {"Win", kVkLWin},
                                                                    {"Caps", kVkCapital},
                                                                    {"F5", 0x74}};
    return n;
  }

  static std::string keyName(uint32_t key, bool shift) {
    if (key >= 'A' && key <= 'Z') return std::string(1, static_cast<char>(key));
    if (key >= vk::kNumpad0 && key <= vk::kNumpad9)
      return "Kp" + std::to_string(key - vk::kNumpad0);
    for (const auto& [name, k] : names())
      if (k == key) return name;
    for (const auto& [c, k, s] : usKeys())
      if (k == key && s == shift) return std::string(1, c);
    return "vk" + std::to_string(key);
  }

  // A key code and whether it needs Shift, from a script character or key name.
  static std::pair<uint32_t, bool> keyOf(const std::string& name) {
    if (name.size() == 1) {
      const char c = name[0];
      if (c >= 'a' && c <= 'z') return {static_cast<uint32_t>(c - 0x20), false};
      if (c >= 'A' && c <= 'Z') return {static_cast<uint32_t>(c), true};
      for (const auto& [ch, k, s] : usKeys())
        if (ch == c) return {k, s};
    }
    if (name.size() == 3 && name.rfind("Kp", 0) == 0 && name[2] >= '0' && name[2] <= '9')
      return {vk::kNumpad0 + static_cast<uint32_t>(name[2] - '0'), false};
    for (const auto& [n, k] : names())
      if (n == name) return {k, false};
    ADD_FAILURE() << "unknown key " << name;
    return {0, false};
  }

  void typeChar(char c) { press(keyOf(std::string(1, c))); }

  void press(std::pair<uint32_t, bool> key) {
    if (key.second) down(vk::kLShift);
    tap(key.first);
    if (key.second) up(vk::kLShift);
  }

  void chord(uint32_t modifier, const std::string& rest) {
    down(modifier);
    const auto key = keyOf(rest);
    tap(key.first);
    up(modifier);
  }

  void token(const std::string& t) {
    if (t[0] == '+') {
      fe.clock += std::stoull(t.substr(1));
    } else if (t.rfind("down:", 0) == 0) {
      down(keyOf(t.substr(5)).first);
    } else if (t.rfind("up:", 0) == 0) {
      up(keyOf(t.substr(3)).first);
    } else if (t == "Shift") {
      tap(vk::kLShift);
    } else if (t.rfind("Shift+", 0) == 0) {
      chord(vk::kLShift, t.substr(6));
    } else if (t.rfind("Ctrl+", 0) == 0) {
      chord(kVkCtrl, t.substr(5));
    } else if (t.rfind("Alt+", 0) == 0) {
      chord(vk::kLMenu, t.substr(4));
    } else {
      press(keyOf(t));
    }
  }
};

// The input state in one word, for expectations.
inline std::string modeName(const InputSession& session) {
  const Engine& eng = session.engine();
  if (!session.chineseMode()) return "english";
  if (session.symbolMode()) return "symbol";
  if (eng.strokeMode()) return "stroke";
  if (eng.raw().empty()) return "idle";
  if (eng.radicalFilter()) return "radical";
  if (eng.editMode()) return "edit";
  if (session.deleteMode()) return "delete";
  return "composing";
}

// A fresh engine on the key fixtures with a user directory of its own, and symbol mode.
class TypingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(eng.init(keysFixtureDir(), userDir.str()));
    ASSERT_TRUE(sym.symbolLoad(keysFixtureDir()));
  }

  std::string modeName() const { return test::modeName(kb.session); }

  TempDir userDir;
  Engine eng;
  Symbols sym;
  Keyboard kb{eng, sym};
};

}  // namespace kavri::test
