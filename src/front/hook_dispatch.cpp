// Key dispatch: the modifier bookkeeping, the Shift tap, the Alt sequence and one key
// table per input state. Each table is a run of early returns in the order its keys are
// tested; "then as the state beneath" re-enters byState once the mode has ended.
#include "front/hook_session.h"

#include <cstdint>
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
// The syllable separator is the key that types ' on the user's layout (Shift+# on a German
// keyboard, whose ' key is ä). Where no character was read (a dead key, as ' is on US
// International, or a caller without a layout) the US key stands for it.
bool typesApostrophe(uint32_t key, const KeyEvent& ev) {
  if (ev.ch != 0) return ev.ch == u'\'';
  return key == vk::kOem7 && !ev.shift;
}
// The ; of a double-pinyin final (ms: l; = ling), where the layout types ; on the key.
bool typesSemicolon(uint32_t key, const KeyEvent& ev) {
  constexpr uint32_t kVkOem1 = 0xBA;  // ; : on the US layout
  if (ev.ch != 0) return ev.ch == u';';
  return key == kVkOem1 && !ev.shift;
}

// Keys that move the application's caret or type into it; while composing each has a
// meaning of its own or none, so the composition never ends up somewhere else.
constexpr uint32_t kVkPrior = 0x21;  // Page Up
constexpr uint32_t kVkNext = 0x22;   // Page Down
constexpr uint32_t kVkEnd = 0x23;
constexpr uint32_t kVkHome = 0x24;
constexpr uint32_t kVkMultiply = 0x6A;
constexpr uint32_t kVkDecimal = 0x6E;
constexpr uint32_t kVkDivide = 0x6F;

bool isNumpadDigit(uint32_t key) {
  return key >= vk::kNumpad0 && key <= vk::kNumpad9;
}

// The choice a key makes, 1 to 9, or 0 for none: a row digit without Shift or a keypad
// digit (the system sends keypad digits only while Num Lock is on).
int choiceOf(uint32_t key, bool shift) {
  if (isDigit19(key) && !shift) return static_cast<int>(key - '0');
  if (isNumpadDigit(key) && key != vk::kNumpad0) return static_cast<int>(key - vk::kNumpad0);
  return 0;
}

// Whether a tap of this Shift switches Chinese and English under the user's choice.
bool shiftSwitches(ShiftKeyChoice choice, bool right) {
  switch (choice) {
    case ShiftKeyChoice::both:
      return true;
    case ShiftKeyChoice::left:
      return !right;
    case ShiftKeyChoice::right:
      return right;
    case ShiftKeyChoice::off:
      return false;
  }
  return true;
}

// What was typed in the current input, as the keys spelled it.
std::string lettersAsTyped(const Engine& eng, const Symbols& sym) {
  if (sym.symbolMode()) return "i" + sym.symbolInput();
  if (eng.strokeMode()) return "u" + eng.strokeKeys();
  return eng.typedKeys();
}

// Keys that would type a character or move the caret but mean nothing while composing.
bool isInertWhileComposing(uint32_t key) {
  return key == '0' || key == vk::kNumpad0 || key == vk::kTab || key == vk::kDelete ||
         key == kVkMultiply || key == kVkDecimal || key == kVkDivide;
}

}  // namespace

Reply InputSession::handle(const KeyEvent& ev) {
  beginReply();
  ev_ = ev;
  if (ev.injected) return finishReply(KeyAction::pass);
  if (!ev.down) return finishReply(keyUp(ev.vk));
  if (isShift(ev.vk)) return finishReply(shiftKeyDown(ev.vk));
  noteOtherKeyDown(ev.vk);
  const KeyAction action = keyDown();
  if (action == KeyAction::swallow) {
    s_.lastDigit = false;
  } else {
    // The key went to the application: what is committed next no longer follows the last.
    lastCommitWord_.clear();
    const bool numpadDigit = ev.vk >= vk::kNumpad0 && ev.vk <= vk::kNumpad9 && ev.numLock;
    s_.lastDigit = (isDigit09(ev.vk) && !ev.shift) || numpadDigit;
  }
  return finishReply(action);
}

void InputSession::log(const char* what, uint32_t key) {
  char line[64];
  std::snprintf(line, sizeof line, "%s vk=0x%02lX", what, static_cast<unsigned long>(key));
  reply_.log.push_back(line);
}

KeyAction InputSession::keyUp(uint32_t key) {
  if (isAlt(key) && s_.altDown) {
    if (!s_.altUsed) {
      s_.altSeq = true;
      s_.altSeqTtl = kAltTapSeqMs;
      s_.altSeqTick = ev_.timeMs;
      reply_.log.push_back("ALTSEQ begin by alt-tap");
    }
    s_.altDown = false;
  }
  if (isShift(key) && (key == vk::kRShift) == s_.shiftIsRight) {
    const bool tap = s_.shiftDown && !s_.shiftUsed && ev_.timeMs - s_.shiftTick <= kShiftTapMaxMs &&
                     !ev_.modifier && shiftSwitches(eng_.settings().shiftKey, s_.shiftIsRight);
    if (tap) {
      chineseMode_ = !chineseMode_;
      reply_.modeChanged = true;
      if (!chineseMode_) {
        // The letters typed so far go out as they stand, as Enter types them.
        type(lettersAsTyped(eng_, sym_));
        // Leaving edit mode first: a reset alone would keep its flag for the next input.
        if (eng_.editMode()) eng_.endEditKeepRaw();
        eng_.reset();
        hide();
      }
    }
    s_.shiftDown = false;
  }
  return KeyAction::pass;
}

KeyAction InputSession::shiftKeyDown(uint32_t key) {
  // A held key repeats its press. Taking the time only from the first one keeps a long hold from
  // looking like a tap.
  if (!s_.shiftDown) {
    s_.shiftDown = true;
    s_.shiftUsed = false;
    s_.shiftTick = ev_.timeMs;
    s_.shiftIsRight = key == vk::kRShift;
  }
  // Makes Alt+Shift count as a use of Alt, so that releasing Alt afterwards opens no sequence.
  if (s_.altDown) s_.altUsed = true;
  s_.lastDigit = false;
  return KeyAction::pass;
}

void InputSession::noteOtherKeyDown(uint32_t key) {
  if (s_.shiftDown) s_.shiftUsed = true;
  if (isAlt(key)) {
    // Repeats of a held Alt must not clear altUsed, or a shortcut followed by a repeat would end
    // as an Alt tap.
    if (!s_.altDown) {
      s_.altDown = true;
      s_.altUsed = false;
    }
  } else if (s_.altDown) {
    s_.altUsed = true;
  }
}

KeyAction InputSession::keyDown() {
  const KeyEvent& ev = ev_;
  if (s_.altSeq) {
    if (ev_.timeMs - s_.altSeqTick <= s_.altSeqTtl) return altSequenceKey();
    s_.altSeq = false;
  }
  if (ev.altDown) {
    if (mode() == InputMode::nextWords) hide();
    if (isLetter(ev.vk) || isDigit09(ev.vk)) {
      s_.altSeq = true;
      s_.altSeqTtl = kAltKeySeqMs;
      s_.altSeqTick = ev_.timeMs;
      s_.altUsed = true;
      log("ALTSEQ begin", ev.vk);
    }
    return KeyAction::pass;
  }
  // Capitals go to the application as typed, after whatever was being composed.
  if (isLetter(ev.vk) && (ev_.shift || ev_.capsLock)) {
    endInputForRawKey();
    return KeyAction::pass;
  }
  return byState(ev.vk);
}

KeyAction InputSession::altSequenceKey() {
  const KeyEvent& ev = ev_;
  if (isLetter(ev.vk) || isDigit09(ev.vk)) {
    // Each letter or digit restarts the time, so the sequence lasts as long as keys follow quickly
    // enough.
    s_.altSeqTick = ev_.timeMs;
    log("ALTSEQ pass", ev.vk);
    endInputForRawKey();
    return KeyAction::pass;
  }
  s_.altSeq = false;
  log("ALTSEQ end by", ev.vk);
  if (ev.altDown) return KeyAction::pass;
  // The capitals test in keyDown is bypassed, which is harmless because letters have returned
  // above.
  return byState(ev.vk);
}

KeyAction InputSession::byState(uint32_t key) {
  switch (mode()) {
    case InputMode::symbol:
      return symbolKey(key);
    case InputMode::stroke:
      return strokeKey(key);
    case InputMode::radical:
      return radicalKey(key);
    case InputMode::edit:
      return editModeKey(key);
    case InputMode::deleting:
      return deleteModeKey(key);
    case InputMode::composing:
      return composingKey(key, From::top);
    case InputMode::nextWords:
      return nextWordKey(key);
    case InputMode::idle:
      break;
  }
  return idleKey(key);
}

size_t InputSession::pageStart() const {
  return static_cast<size_t>(layout_.first);
}

// A digit chooses only what the page shows: a page that holds fewer than nine (long
// candidates on a narrow screen) leaves the digits beyond it without a choice.
size_t InputSession::digitIndex(uint32_t key) const {
  const int choice = choiceOf(key, false);
  if (choice <= 0 || static_cast<size_t>(choice) > layout_.labels.size()) return SIZE_MAX;
  return pageStart() + static_cast<size_t>(choice - 1);
}

KeyAction InputSession::punctOrPass(uint32_t key) {
  return tryPunct(key) ? KeyAction::swallow : KeyAction::pass;
}

KeyAction InputSession::turn(int delta) {
  // The key is swallowed even if there is no other page to turn to.
  turnLayout(delta);
  return KeyAction::swallow;
}

// Page keys turn pages when there is more than one, else they type their punctuation.
KeyAction InputSession::turnOrPunct(int delta, uint32_t punctKey) {
  if (layout_.pageCount > 1) return turn(delta);
  tryPunct(punctKey);
  return KeyAction::swallow;
}

KeyAction InputSession::idleKey(uint32_t key) {
  if (!chineseMode_ || ev_.modifier) return KeyAction::pass;
  if (!isLetter(key)) return punctOrPass(key);
  if (key == 'I' && eng_.raw().empty() && sym_.symbolLoaded()) {
    sym_.symbolBegin();
  } else if (key == 'U' && eng_.raw().empty() && eng_.strokeAvailable()) {
    eng_.strokeBegin();
  } else {
    eng_.input(std::string(1, letterOf(key)));
  }
  update();
  return KeyAction::swallow;
}

KeyAction InputSession::composingKey(uint32_t key, From from) {
  if (from == From::top && key == vk::kEscape) {
    eng_.reset();
    hide();
    return KeyAction::swallow;
  }
  if (from != From::modifierCheck && key == vk::kReturn) {
    const std::string typed = eng_.typedKeys();
    eng_.reset();
    type(typed);
    hide();
    return KeyAction::swallow;
  }
  if (ev_.modifier) return KeyAction::pass;
  const bool shift = ev_.shift;
  if (typesSemicolon(key, ev_) && eng_.takesSemicolon()) {
    eng_.input(";");
    update();
    return KeyAction::swallow;
  }
  if (isLetter(key) || typesApostrophe(key, ev_)) {
    eng_.input(std::string(1, isLetter(key) ? letterOf(key) : '\''));
    update();
    return KeyAction::swallow;
  }
  if (key == vk::kDelete && !eng_.candidates().empty()) {
    deleteMode_ = true;
    update();
    return KeyAction::swallow;
  }
  if (key == vk::kBack) {
    eng_.backspace();
    update();
    return KeyAction::swallow;
  }
  if (choiceOf(key, shift) > 0) {
    const size_t index = digitIndex(key);
    if (index < eng_.candidates().size()) finishCommit(index);
    return KeyAction::swallow;
  }
  if (key == vk::kSpace) {
    if (eng_.candidates().empty()) {
      // Nothing converts: the letters go out as they are, none is thrown away.
      const std::string letters = eng_.typedKeys();
      eng_.reset();
      type(letters);
      hide();
    } else {
      finishCommit(pageStart());
    }
    return KeyAction::swallow;
  }
  if (key == vk::kUp || key == vk::kDown) {
    if (eng_.beginEdit(pageStart(), 0)) update();
    return KeyAction::swallow;
  }
  if (key == vk::kOem4 || key == vk::kOem6) {
    if (!eng_.beginEdit(pageStart(), 0)) return punctOrPass(key);
    update();
    return KeyAction::swallow;
  }
  if (key == vk::kLeft || key == vk::kRight) return arrowKey(key);
  if (key == kVkPrior || key == kVkNext) return turn(key == kVkPrior ? -1 : +1);
  if (key == kVkHome) {
    turnLayout(-layout_.page);
    return KeyAction::swallow;
  }
  if (key == kVkEnd) {
    // Asked for by name: the pages ahead are only counted until laid out.
    if (layout_.pageCount > 1) {
      layout_.page = kLastPage;
      rebuildLayout(layout_, view());
      reply_.window = WindowChange::show;
    }
    return KeyAction::swallow;
  }
  if (key == vk::kOemPlus || key == vk::kAdd) return turnOrPunct(+1, vk::kOemPlus);
  if (key == vk::kOemMinus || key == vk::kSubtract) return turnOrPunct(-1, vk::kOemMinus);
  // Comma and period end the sentence being typed: they commit and type their mark even
  // while there are several pages (the minus and equals keys and the mouse turn them).
  if (key == vk::kTab && !shift) {
    if (eng_.beginRadicalFilter()) update();
    return KeyAction::swallow;
  }
  if (key == vk::kTab) {
    if (turnLayout(-1)) s_.shiftUsed = true;
    return KeyAction::swallow;
  }
  // Shifted digits and apostrophe and everything else; what would type or move the caret
  // in the application without a meaning here is swallowed.
  if (tryPunct(key) || isInertWhileComposing(key)) return KeyAction::swallow;
  return KeyAction::pass;
}

KeyAction InputSession::arrowKey(uint32_t key) {
  const uint64_t now = ev_.timeMs;
  // The first press only records key and time; the same arrow again within the limit starts
  // editing. Left followed by Right is no double press.
  const bool second = key == s_.lastArrowVk && now - s_.lastArrowTick <= kDoubleArrowMaxMs;
  s_.lastArrowVk = key;
  s_.lastArrowTick = now;
  if (second && eng_.beginEdit(pageStart(), 0)) update();
  return KeyAction::swallow;
}

KeyAction InputSession::deleteModeKey(uint32_t key) {
  if (key == vk::kEscape) {
    deleteMode_ = false;
    update();
    return KeyAction::swallow;
  }
  const bool digit = isDigit19(key) || isNumpadDigit(key);
  if (choiceOf(key, ev_.shift) > 0) {
    if (eng_.removeLearnedCandidate(digitIndex(key))) reply_.saveDue = true;
    deleteMode_ = false;
    if (eng_.raw().empty())
      hide();
    else
      update();
    return KeyAction::swallow;
  }
  deleteMode_ = false;
  update();
  return composingKey(key, digit ? From::modifierCheck : From::enterRow);
}

KeyAction InputSession::editModeKey(uint32_t key) {
  const bool shift = ev_.shift;
  if (key == vk::kEscape) {
    eng_.endEdit();
    update();
  } else if (key == vk::kLeft || key == vk::kRight) {
    eng_.moveWord(key == vk::kLeft ? -1 : +1);
    update();
  } else if (key == vk::kReturn) {
    const std::string text = eng_.editCurrentText();
    eng_.commitEdited(text);
    typeText(text);
    countCommit();
    hide();
    afterCommit(text);
  } else if (choiceOf(key, false) > 0) {
    const size_t index = digitIndex(key);
    if (index < eng_.candidates().size()) editAcceptAt(index);
  } else if (key == vk::kSpace) {
    // No bounds check: past the list this commits the sentence as corrected so far.
    editAcceptAt(pageStart());
  } else if (key == vk::kTab) {
    turnLayout(shift ? -1 : +1);
  } else if (key == vk::kOemComma || key == vk::kOemPeriod) {
    turnLayout(key == vk::kOemComma ? -1 : +1);
  } else if (key == vk::kBack || isLetter(key)) {
    eng_.endEditKeepRaw();
    if (key == vk::kBack)
      eng_.backspace();
    else
      eng_.input(std::string(1, letterOf(key)));
    update();
  }
  return KeyAction::swallow;
}

KeyAction InputSession::radicalKey(uint32_t key) {
  const bool shift = ev_.shift;
  if (key == vk::kEscape || key == vk::kTab) {
    eng_.endRadicalFilter();
    update();
    return KeyAction::swallow;
  }
  if (isLetter(key) && !ev_.modifier) {
    eng_.setRadicalKey(letterOf(key));
    update();
    return KeyAction::swallow;
  }
  if (choiceOf(key, shift) > 0) {
    const size_t index = digitIndex(key);
    if (index < eng_.candidates().size()) finishCommit(index);
    return KeyAction::swallow;
  }
  if (key == vk::kOemMinus || key == vk::kOemComma || key == vk::kSubtract) return turn(-1);
  if (key == vk::kOemPlus || key == vk::kOemPeriod || key == vk::kAdd) return turn(+1);
  if (key == vk::kSpace) {
    if (!eng_.candidates().empty()) finishCommit(pageStart());
    return KeyAction::swallow;
  }
  if (key == vk::kBack) {
    eng_.endRadicalFilter();
    eng_.backspace();
    update();
    return KeyAction::swallow;
  }
  // Shifted digits and every other key leave the filter and count for the state beneath.
  eng_.endRadicalFilter();
  update();
  return byState(key);
}

KeyAction InputSession::strokeKey(uint32_t key) {
  if (key == vk::kEscape) {
    eng_.strokeEnd();
    hide();
    return KeyAction::swallow;
  }
  if (key == vk::kBack) {
    if (!eng_.strokeBack() || eng_.strokeKeys().empty())
      hide();
    else
      update();
    return KeyAction::swallow;
  }
  const bool any = !eng_.candidates().empty();
  if (choiceOf(key, ev_.shift) > 0) {
    const size_t index = digitIndex(key);
    if (index < eng_.candidates().size()) finishCommit(index);
    return KeyAction::swallow;
  }
  if (key == vk::kSpace || (key == vk::kReturn && any)) {
    if (any) finishCommit(pageStart());
    return KeyAction::swallow;
  }
  if (key == vk::kReturn) {
    eng_.strokeEnd();
    hide();
    return KeyAction::swallow;
  }
  if (isLetter(key) && !ev_.modifier && eng_.strokeAdd(letterOf(key))) {
    update();
    return KeyAction::swallow;
  }
  // A letter that is no stroke starts pinyin; any other key leaves for the state beneath.
  eng_.strokeEnd();
  hide();
  return byState(key);
}

KeyAction InputSession::symbolKey(uint32_t key) {
  if (!chineseMode_ || ev_.modifier) {
    sym_.symbolEnd();
    hide();
    return KeyAction::pass;
  }
  if (key == vk::kEscape) {
    sym_.symbolEnd();
    hide();
    return KeyAction::swallow;
  }
  if (key == vk::kBack) {
    if (sym_.symbolBack())
      update();
    else
      hide();
    return KeyAction::swallow;
  }
  if (choiceOf(key, ev_.shift) > 0) {
    const size_t index = digitIndex(key);
    if (index < sym_.symbolCount()) symbolCommitAt(index);
    return KeyAction::swallow;
  }
  if (key == vk::kReturn || key == vk::kSpace) {
    if (sym_.symbolCount() > 0) {
      symbolCommitAt(pageStart());
    } else {
      sym_.symbolEnd();
      hide();
    }
    return KeyAction::swallow;
  }
  if (isLetter(key)) {
    if (sym_.symbolAdd(letterOf(key))) update();
    return KeyAction::swallow;
  }
  if (key == vk::kOemMinus || key == vk::kOemComma || key == vk::kSubtract) return turn(-1);
  if (key == vk::kOemPlus || key == vk::kOemPeriod || key == vk::kAdd) return turn(+1);
  sym_.symbolEnd();
  hide();
  return punctOrPass(key);
}

// The next words after a commit: a digit or Space types one (and lists the words after it),
// Esc closes the list, and any other key closes it and then does what it does without one:
// a letter starts a composition, a mark is typed, the rest goes to the application.
KeyAction InputSession::nextWordKey(uint32_t key) {
  if (!ev_.modifier) {
    if (key == vk::kEscape) {
      hide();
      return KeyAction::swallow;
    }
    const size_t index = key == vk::kSpace ? pageStart() : digitIndex(key);
    if (choiceOf(key, ev_.shift) > 0 || key == vk::kSpace) {
      if (index < nextWords_.size()) {
        chooseNextWord(index);
        return KeyAction::swallow;
      }
    }
  }
  hide();
  return idleKey(key);
}

}  // namespace kavri
