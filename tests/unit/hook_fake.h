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
#include "front/key_names.h"

namespace kavri::test {

inline std::string keysFixtureDir() {
  return std::string(KAVRI_FIXTURE_DIR) + "/keys";
}

// UTF-16 units back to UTF-8, so that expectations read as text.
inline std::string utf8FromUnits(const WideText& units) {
  return utf8FromUtf16(units);
}

inline constexpr uint32_t kVkCtrl = vk::kLControl;
inline constexpr uint32_t kVkCapital = vk::kCapital;
inline constexpr uint32_t kVkLWin = vk::kLWin;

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

// A US keyboard playing key scripts (front/key_names.h): {Caps} toggles Caps Lock, and the
// keys the application receives are typed into its text as the US layout types them.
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
    std::string bad;
    const auto steps = parseKeyScript(script, &bad);
    ASSERT_TRUE(steps.has_value()) << "unknown key " << bad << " in " << script;
    for (const KeyStep& step : *steps) play(step);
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
    ev.ch = static_cast<char16_t>(usChar(key, ev.shift));
    return ev;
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
    if (const char c = usChar(key, shift); c != 0) {
      fe.appText += c;
      return;
    }
    fe.appText += "[" + keyName(key, shift) + "]";
  }

  void play(const KeyStep& step) {
    switch (step.kind) {
      case KeyStep::Kind::wait:
        fe.clock += step.waitMs;
        return;
      case KeyStep::Kind::down:
        down(step.chord.vk);
        return;
      case KeyStep::Kind::up:
        up(step.chord.vk);
        return;
      case KeyStep::Kind::press:
        press(step.chord);
        return;
    }
  }

  void press(const KeyChord& chord) {
    if (chord.ctrl) down(kVkCtrl);
    if (chord.alt) down(vk::kLMenu);
    if (chord.shift) down(vk::kLShift);
    tap(chord.vk);
    if (chord.shift) up(vk::kLShift);
    if (chord.alt) up(vk::kLMenu);
    if (chord.ctrl) up(kVkCtrl);
  }
};

// The input state in one word, for expectations.
inline std::string modeName(const InputSession& session) {
  if (!session.chineseMode()) return "english";
  switch (session.mode()) {
    case InputMode::idle:
      return "idle";
    case InputMode::composing:
      return "composing";
    case InputMode::edit:
      return "edit";
    case InputMode::radical:
      return "radical";
    case InputMode::deleting:
      return "delete";
    case InputMode::stroke:
      return "stroke";
    case InputMode::symbol:
      return "symbol";
    case InputMode::nextWords:
      return "next";
  }
  return "?";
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
