// Text output of the input session: the Chinese punctuation table and the commit
// sequences the key tables run (commit a candidate, flush the composition, commit a
// symbol, accept an edit-mode word), with the count of commits towards the next save.
#include "front/hook_session.h"

#include <array>

#include "core/engine.h"
#include "core/symbol.h"

namespace kavri {

namespace {

constexpr uint32_t kVkPeriod = 0xBE;
constexpr uint32_t kVkQuote = 0xDE;

// A key without Shift and with Shift; 0 means no punctuation for that Shift state.
struct PunctKey {
  uint32_t vk;
  char16_t plain;
  char16_t shifted;
};

constexpr std::array<PunctKey, 23> kPunct{{
    {0x31, 0, u'\uFF01'},          // ！
    {0x32, 0, u'\uFF20'},          // ＠
    {0x33, 0, u'\uFF03'},          // ＃
    {0x34, 0, u'\uFFE5'},          // ￥
    {0x35, 0, u'\uFF05'},          // ％
    {0x36, 0, u'\u2026'},          // … typed twice: ……
    {0x37, 0, u'\uFF06'},          // ＆
    {0x38, 0, u'\uFF0A'},          // ＊
    {0x39, 0, u'\uFF08'},          // （
    {0x30, 0, u'\uFF09'},          // ）
    {0xBA, u'\uFF1B', u'\uFF1A'},  // ； ：
    {0xBB, u'\uFF1D', u'\uFF0B'},  // ＝ ＋
    {0x92, u'\uFF1D', u'\uFF0B'},  // the NEC keypad equals, as =
    {0xBC, u'\uFF0C', u'\u300A'},  // ， 《
    {0xBD, u'\uFF0D', u'\u2014'},  // － and —, typed twice: ——
    {0xBE, u'\u3002', u'\u300B'},  // 。 》
    {0xBF, u'\uFF0F', u'\uFF1F'},  // ／ ？
    {0xC0, u'\u00B7', u'\uFF5E'},  // · ～
    {0xDB, u'\u3014', u'\u3010'},  // 〔 【
    {0xDC, u'\u3001', u'\uFF5C'},  // 、 ｜
    {0xDD, u'\u3015', u'\u3011'},  // 〕 】
    {0xDE, u'\u2018', u'\u201D'},  // ‘ ”, each then paired by pairedQuote
    {0xE2, u'\u3001', u'|'},       // 、 and the ASCII bar
}};

// Bound on the commits of one flush, so a composition that never shrinks cannot hang
// the hook.
constexpr int kMaxFlushCommits = 16;

}  // namespace

char16_t punctFor(uint32_t vk, bool shift) {
  for (const PunctKey& k : kPunct)
    if (k.vk == vk) return shift ? k.shifted : k.plain;
  return 0;
}

void InputSession::type(std::string_view utf8) {
  if (!utf8.empty()) reply_.typed += utf16FromUtf8(utf8);
}

void InputSession::typeChar(char16_t c) {
  reply_.typed.push_back(static_cast<wchar_t>(c));
}

// Quotes alternate between opening and closing, each kind on its own.
char16_t InputSession::pairedQuote(bool isDouble) {
  bool& open = isDouble ? doubleQuoteOpen_ : singleQuoteOpen_;
  open = !open;
  if (isDouble) return open ? u'\u201C' : u'\u201D';  // “ ”
  return open ? u'\u2018' : u'\u2019';                // ‘ ’
}

void InputSession::countCommit() {
  if (++commitCount_ < kCommitsPerSave) return;
  reply_.saveDue = true;
  commitCount_ = 0;
}

bool InputSession::tryPunct(uint32_t vk) {
  const bool shift = ev_.shift;
  if (vk == kVkPeriod && !shift && s_.lastDigit) {
    flushComposition();
    typeChar(u'.');
    s_.lastDigit = false;
    return true;
  }
  char16_t mark = punctFor(vk, shift);
  if (mark == 0) return false;
  if (vk == kVkQuote) mark = pairedQuote(shift);
  flushComposition();
  typeChar(mark);
  // The dash and the ellipsis of Chinese text are two characters long: —— and …….
  if (mark == u'\u2014' || mark == u'\u2026') typeChar(mark);
  return true;
}

void InputSession::finishCommit(size_t index) {
  const std::string text = eng_.commit(index);
  type(text);
  countCommit();
  if (!eng_.raw().empty())
    update();
  else
    hide();
}

void InputSession::flushComposition() {
  for (int i = 0; i < kMaxFlushCommits && !eng_.raw().empty() && !eng_.candidates().empty(); ++i)
    finishCommit(pageStart());
  // Letters nothing converts are typed as they are: a mark never swallows them.
  if (!eng_.raw().empty()) {
    type(eng_.raw());
    eng_.reset();
  }
  hide();
}

void InputSession::endInputForRawKey() {
  if (sym_.symbolMode()) {
    sym_.symbolEnd();
    hide();
    return;
  }
  if (eng_.strokeMode()) {
    eng_.strokeEnd();
    hide();
    return;
  }
  if (eng_.editMode()) {
    const std::string text = eng_.editCurrentText();
    eng_.commitEdited(text);
    type(text);
    hide();
    return;
  }
  flushComposition();
}

void InputSession::symbolCommitAt(size_t index) {
  const std::string text = sym_.symbolCommit(index);
  sym_.symbolEnd();
  hide();
  type(text);
}

void InputSession::editAcceptAt(size_t index) {
  if (eng_.editAccept(index)) {
    update();
    return;
  }
  std::string text = eng_.takePendingCommit();
  if (text.empty()) text = eng_.editCurrentText();
  if (!text.empty()) {
    eng_.commitEdited(text);
    type(text);
    countCommit();
  }
  hide();
}

}  // namespace kavri
