// Key dispatch: the modifier bookkeeping, the Shift tap, the Alt sequence and one key
// table per input state. Each table is a run of early returns in the order its keys are
// tested; "then as the state beneath" re-enters byState once the mode has ended.
#include "front/hook_dispatch.h"

#include <cstdio>

#include "core/engine.h"
#include "core/symbol.h"

namespace kavri {

namespace {

bool isLetter(uint32_t key) {
  return key >= 'A' && key <= 'Z';
}
bool isDigit19(uint32_t key) {
  return key >= '1' && key <= '9';
}
bool isDigit09(uint32_t key) {
  return key >= '0' && key <= '9';
}
bool isShift(uint32_t key) {
  return key == vk::kLShift || key == vk::kRShift;
}
bool isAlt(uint32_t key) {
  return key == vk::kLMenu || key == vk::kRMenu;
}
char letterOf(uint32_t key) {
  return static_cast<char>(key + 0x20);
}

}  // namespace

KeyAction KeyDispatch::handle(const KeyEvent& ev) {
  if (ev.injected) return KeyAction::pass;
  if (!ev.down) return keyUp(ev.vk);
  if (isShift(ev.vk)) return shiftKeyDown(ev.vk);
  noteOtherKeyDown(ev.vk);
  const KeyAction action = keyDown(ev);
  if (action == KeyAction::swallow) {
    s_.lastDigit = false;
  } else {
    const bool numpadDigit = ev.vk >= vk::kNumpad0 && ev.vk <= vk::kNumpad9 && fe_.numLockOn();
    s_.lastDigit = (isDigit09(ev.vk) && !fe_.shiftHeld()) || numpadDigit;
  }
  return action;
}

void KeyDispatch::log(const char* what, uint32_t key) {
  char line[64];
  std::snprintf(line, sizeof line, "%s vk=0x%02lX", what, static_cast<unsigned long>(key));
  fe_.debugLog(line);
}

KeyAction KeyDispatch::keyUp(uint32_t key) {
  if (isAlt(key) && s_.altDown) {
    if (!s_.altUsed) {
      s_.altSeq = true;
      s_.altSeqTtl = kAltTapSeqMs;
      s_.altSeqTick = fe_.nowMs();
      fe_.debugLog("ALTSEQ begin by alt-tap");
    }
    s_.altDown = false;
  }
  if (isShift(key) && (key == vk::kRShift) == s_.shiftIsRight) {
    const bool tap = s_.shiftDown && !s_.shiftUsed &&
                     fe_.nowMs() - s_.shiftTick <= kShiftTapMaxMs && !fe_.modifierHeld();
    if (tap) {
      g_app.chineseMode = !g_app.chineseMode;
      fe_.updateTrayTip();
      if (!g_app.chineseMode) {
        // Leaving edit mode first: a reset alone would keep its flag for the next input.
        if (g_eng.editMode) g_eng.endEditKeepRaw();
        g_eng.reset();
        fe_.candHide();
      }
    }
    s_.shiftDown = false;
  }
  return KeyAction::pass;
}

KeyAction KeyDispatch::shiftKeyDown(uint32_t key) {
  if (!s_.shiftDown) {
    s_.shiftDown = true;
    s_.shiftUsed = false;
    s_.shiftTick = fe_.nowMs();
    s_.shiftIsRight = key == vk::kRShift;
  }
  if (s_.altDown) s_.altUsed = true;
  s_.lastDigit = false;
  return KeyAction::pass;
}

void KeyDispatch::noteOtherKeyDown(uint32_t key) {
  if (s_.shiftDown) s_.shiftUsed = true;
  if (isAlt(key)) {
    if (!s_.altDown) {
      s_.altDown = true;
      s_.altUsed = false;
    }
  } else if (s_.altDown) {
    s_.altUsed = true;
  }
}

KeyAction KeyDispatch::keyDown(const KeyEvent& ev) {
  if (s_.altSeq) {
    if (fe_.nowMs() - s_.altSeqTick <= s_.altSeqTtl) return altSequenceKey(ev);
    s_.altSeq = false;
  }
  if (ev.altDown) {
    if (isLetter(ev.vk) || isDigit09(ev.vk)) {
      s_.altSeq = true;
      s_.altSeqTtl = kAltKeySeqMs;
      s_.altSeqTick = fe_.nowMs();
      s_.altUsed = true;
      log("ALTSEQ begin", ev.vk);
    }
    return KeyAction::pass;
  }
  // Capitals go to the application as typed, after whatever was being composed.
  if (isLetter(ev.vk) && (fe_.shiftHeld() || fe_.capsLockOn())) {
    endInputForRawKey(fe_);
    return KeyAction::pass;
  }
  return byState(ev.vk);
}

KeyAction KeyDispatch::altSequenceKey(const KeyEvent& ev) {
  if (isLetter(ev.vk) || isDigit09(ev.vk)) {
    s_.altSeqTick = fe_.nowMs();
    log("ALTSEQ pass", ev.vk);
    endInputForRawKey(fe_);
    return KeyAction::pass;
  }
  s_.altSeq = false;
  log("ALTSEQ end by", ev.vk);
  if (ev.altDown) return KeyAction::pass;
  return byState(ev.vk);
}

KeyAction KeyDispatch::byState(uint32_t key) {
  if (symbolMode()) return symbolKey(key);
  if (g_eng.strokeMode) return strokeKey(key);
  if (!g_eng.raw.empty() && g_app.chineseMode) {
    if (g_eng.radicalFilter) return radicalKey(key);
    if (g_eng.editMode) return editModeKey(key);
    if (g_app.deleteMode) return deleteModeKey(key);
    return composingKey(key, From::top);
  }
  return idleKey(key);
}

size_t KeyDispatch::pageStart() const {
  return static_cast<size_t>(fe_.candPage()) * kPageSize;
}

size_t KeyDispatch::digitIndex(uint32_t key) const {
  return pageStart() + (key - '1');
}

KeyAction KeyDispatch::punctOrPass(uint32_t key) {
  return tryPunct(fe_, key, s_.lastDigit) ? KeyAction::swallow : KeyAction::pass;
}

KeyAction KeyDispatch::turn(int delta) {
  fe_.candTurnPage(delta);
  return KeyAction::swallow;
}

// Page keys turn pages when there is more than one, else they type their punctuation.
KeyAction KeyDispatch::turnOrPunct(int delta, uint32_t punctKey) {
  if (fe_.candPageCount() > 1) return turn(delta);
  tryPunct(fe_, punctKey, s_.lastDigit);
  return KeyAction::swallow;
}

KeyAction KeyDispatch::idleKey(uint32_t key) {
  if (!g_app.chineseMode || fe_.modifierHeld()) return KeyAction::pass;
  if (!isLetter(key)) return punctOrPass(key);
  if (key == 'I' && g_eng.raw.empty() && symbolLoaded()) {
    symbolBegin();
  } else if (key == 'U' && g_eng.raw.empty() && !g_eng.dict.strokeIndex.empty()) {
    g_eng.strokeBegin();
  } else {
    g_eng.input(std::string(1, letterOf(key)));
  }
  fe_.candUpdate();
  return KeyAction::swallow;
}

KeyAction KeyDispatch::composingKey(uint32_t key, From from) {
  if (from == From::top && key == vk::kEscape) {
    g_eng.reset();
    fe_.candHide();
    return KeyAction::swallow;
  }
  if (from != From::modifierCheck && key == vk::kReturn) {
    const std::string typed = g_eng.raw;
    g_eng.reset();
    sendTextUtf8(fe_, typed);
    fe_.candHide();
    return KeyAction::swallow;
  }
  if (fe_.modifierHeld()) return KeyAction::pass;
  const bool shift = fe_.shiftHeld();
  if (isLetter(key) || (key == vk::kOem7 && !shift)) {
    g_eng.input(std::string(1, key == vk::kOem7 ? '\'' : letterOf(key)));
    fe_.candUpdate();
    return KeyAction::swallow;
  }
  if (key == vk::kDelete && !g_eng.candidates.empty()) {
    g_app.deleteMode = true;
    fe_.candUpdate();
    return KeyAction::swallow;
  }
  if (key == vk::kBack) {
    g_eng.backspace();
    fe_.candUpdate();
    return KeyAction::swallow;
  }
  if (isDigit19(key) && !shift) {
    const size_t index = digitIndex(key);
    if (index < g_eng.candidates.size()) finishCommit(fe_, index);
    return KeyAction::swallow;
  }
  if (key == vk::kSpace) {
    if (g_eng.candidates.empty()) {
      g_eng.reset();
      fe_.candHide();
    } else {
      finishCommit(fe_, pageStart());
    }
    return KeyAction::swallow;
  }
  if (key == vk::kUp || key == vk::kDown || key == vk::kOem4 || key == vk::kOem6) {
    if (!g_eng.beginEdit(pageStart(), 0)) return KeyAction::pass;
    fe_.candUpdate();
    return KeyAction::swallow;
  }
  if (key == vk::kLeft || key == vk::kRight) return arrowKey(key);
  if (key == vk::kOemPlus || key == vk::kAdd) return turnOrPunct(+1, vk::kOemPlus);
  if (key == vk::kOemMinus || key == vk::kSubtract) return turnOrPunct(-1, vk::kOemMinus);
  if (key == vk::kOemComma || key == vk::kOemPeriod) {
    // Shifted they are 《 and 》, never page keys.
    if (shift) return punctOrPass(key);
    return turnOrPunct(key == vk::kOemComma ? -1 : +1, key);
  }
  if (key == vk::kTab && !shift) {
    if (!g_eng.beginRadicalFilter()) return KeyAction::pass;
    fe_.candUpdate();
    return KeyAction::swallow;
  }
  if (key == vk::kTab) {
    if (fe_.candPageCount() <= 1) return KeyAction::pass;
    fe_.candTurnPage(-1);
    s_.shiftUsed = true;
    return KeyAction::swallow;
  }
  // Shifted digits and apostrophe, the digit 0 and everything else.
  return punctOrPass(key);
}

KeyAction KeyDispatch::arrowKey(uint32_t key) {
  const uint64_t now = fe_.nowMs();
  const bool second = key == s_.lastArrowVk && now - s_.lastArrowTick <= kDoubleArrowMaxMs;
  s_.lastArrowVk = key;
  s_.lastArrowTick = now;
  if (second && g_eng.beginEdit(pageStart(), 0)) fe_.candUpdate();
  return KeyAction::swallow;
}

KeyAction KeyDispatch::deleteModeKey(uint32_t key) {
  if (key == vk::kEscape) {
    g_app.deleteMode = false;
    fe_.candUpdate();
    return KeyAction::swallow;
  }
  const bool digit = isDigit19(key);
  if (digit && !fe_.shiftHeld()) {
    g_eng.removeLearnedCandidate(digitIndex(key));
    g_app.deleteMode = false;
    if (g_eng.raw.empty())
      fe_.candHide();
    else
      fe_.candUpdate();
    return KeyAction::swallow;
  }
  g_app.deleteMode = false;
  fe_.candUpdate();
  return composingKey(key, digit ? From::modifierCheck : From::enterRow);
}

KeyAction KeyDispatch::editModeKey(uint32_t key) {
  const bool shift = fe_.shiftHeld();
  if (key == vk::kEscape) {
    g_eng.endEdit();
    fe_.candUpdate();
  } else if (key == vk::kLeft || key == vk::kRight) {
    g_eng.moveWord(key == vk::kLeft ? -1 : +1);
    fe_.candUpdate();
  } else if (key == vk::kReturn) {
    const std::string text = g_eng.editCurrentText();
    g_eng.commitEdited(text);
    sendTextUtf8(fe_, text);
    countCommit();
    fe_.candHide();
  } else if (isDigit19(key)) {
    const size_t index = digitIndex(key);
    if (index < g_eng.candidates.size()) editAccept(fe_, index);
  } else if (key == vk::kSpace) {
    // No bounds check: past the list this commits the sentence as corrected so far.
    editAccept(fe_, pageStart());
  } else if (key == vk::kTab) {
    fe_.candTurnPage(shift ? -1 : +1);
  } else if (key == vk::kOemComma || key == vk::kOemPeriod) {
    fe_.candTurnPage(key == vk::kOemComma ? -1 : +1);
  } else if (key == vk::kBack || isLetter(key)) {
    g_eng.endEditKeepRaw();
    if (key == vk::kBack)
      g_eng.backspace();
    else
      g_eng.input(std::string(1, letterOf(key)));
    fe_.candUpdate();
  }
  return KeyAction::swallow;
}

KeyAction KeyDispatch::radicalKey(uint32_t key) {
  const bool shift = fe_.shiftHeld();
  if (key == vk::kEscape || key == vk::kTab) {
    g_eng.endRadicalFilter();
    fe_.candUpdate();
    return KeyAction::swallow;
  }
  if (isLetter(key) && !fe_.modifierHeld()) {
    g_eng.setRadicalKey(letterOf(key));
    fe_.candUpdate();
    return KeyAction::swallow;
  }
  if (isDigit19(key) && !shift) {
    const size_t index = digitIndex(key);
    if (index < g_eng.candidates.size()) finishCommit(fe_, index);
    return KeyAction::swallow;
  }
  if (key == vk::kOemMinus || key == vk::kOemComma || key == vk::kSubtract) return turn(-1);
  if (key == vk::kOemPlus || key == vk::kOemPeriod || key == vk::kAdd) return turn(+1);
  if (key == vk::kSpace) {
    if (!g_eng.candidates.empty()) finishCommit(fe_, pageStart());
    return KeyAction::swallow;
  }
  if (key == vk::kBack) {
    g_eng.endRadicalFilter();
    g_eng.backspace();
    fe_.candUpdate();
    return KeyAction::swallow;
  }
  // Shifted digits and every other key leave the filter and count for the state beneath.
  g_eng.endRadicalFilter();
  fe_.candUpdate();
  return byState(key);
}

KeyAction KeyDispatch::strokeKey(uint32_t key) {
  if (key == vk::kEscape) {
    g_eng.strokeEnd();
    fe_.candHide();
    return KeyAction::swallow;
  }
  if (key == vk::kBack) {
    if (!g_eng.strokeBack() || g_eng.strokeKeys.empty())
      fe_.candHide();
    else
      fe_.candUpdate();
    return KeyAction::swallow;
  }
  const bool any = !g_eng.candidates.empty();
  if (isDigit19(key) && !fe_.shiftHeld()) {
    const size_t index = digitIndex(key);
    if (index < g_eng.candidates.size()) finishCommit(fe_, index);
    return KeyAction::swallow;
  }
  if (key == vk::kSpace || (key == vk::kReturn && any)) {
    if (any) finishCommit(fe_, pageStart());
    return KeyAction::swallow;
  }
  if (key == vk::kReturn) {
    g_eng.strokeEnd();
    fe_.candHide();
    return KeyAction::swallow;
  }
  if (isLetter(key) && !fe_.modifierHeld() && g_eng.strokeAdd(letterOf(key))) {
    fe_.candUpdate();
    return KeyAction::swallow;
  }
  // A letter that is no stroke starts pinyin; any other key leaves for the state beneath.
  g_eng.strokeEnd();
  fe_.candHide();
  return byState(key);
}

KeyAction KeyDispatch::symbolKey(uint32_t key) {
  if (!g_app.chineseMode || fe_.modifierHeld()) {
    symbolEnd();
    fe_.candHide();
    return KeyAction::pass;
  }
  if (key == vk::kEscape) {
    symbolEnd();
    fe_.candHide();
    return KeyAction::swallow;
  }
  if (key == vk::kBack) {
    if (symbolBack())
      fe_.candUpdate();
    else
      fe_.candHide();
    return KeyAction::swallow;
  }
  if (isDigit19(key) && !fe_.shiftHeld()) {
    const size_t index = digitIndex(key);
    if (index < symbolCount()) symbolCommitAt(fe_, index);
    return KeyAction::swallow;
  }
  if (key == vk::kReturn || key == vk::kSpace) {
    if (symbolCount() > 0) {
      symbolCommitAt(fe_, pageStart());
    } else {
      symbolEnd();
      fe_.candHide();
    }
    return KeyAction::swallow;
  }
  if (isLetter(key)) {
    if (symbolAdd(letterOf(key))) fe_.candUpdate();
    return KeyAction::swallow;
  }
  if (key == vk::kOemMinus || key == vk::kOemComma || key == vk::kSubtract) return turn(-1);
  if (key == vk::kOemPlus || key == vk::kOemPeriod || key == vk::kAdd) return turn(+1);
  symbolEnd();
  fe_.candHide();
  return punctOrPass(key);
}

}  // namespace kavri
