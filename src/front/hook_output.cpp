// Text output, punctuation and the commit sequences of the key dispatch.
#include "front/hook_output.h"

#include <array>

#include "core/engine.h"
#include "core/symbol.h"

namespace kavri {

App g_app;

namespace {

constexpr uint32_t kVkPeriod = 0xBE;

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
    {0x36, 0, u'\u2026'},          // … as one character
    {0x37, 0, u'\uFF06'},          // ＆
    {0x38, 0, u'\uFF0A'},          // ＊
    {0x39, 0, u'\uFF08'},          // （
    {0x30, 0, u'\uFF09'},          // ）
    {0xBA, u'\uFF1B', u'\uFF1A'},  // ； ：
    {0xBB, u'\uFF1D', u'\uFF0B'},  // ＝ ＋
    {0x92, u'\uFF1D', u'\uFF0B'},  // the NEC keypad equals, as =
    {0xBC, u'\uFF0C', u'\u300A'},  // ， 《
    {0xBD, u'\uFF0D', u'\u2014'},  // － —
    {0xBE, u'\u3002', u'\u300B'},  // 。 》
    {0xBF, u'\uFF0F', u'\uFF1F'},  // ／ ？
    {0xC0, u'\u00B7', u'\uFF5E'},  // · ～
    {0xDB, u'\u3014', u'\u3010'},  // 〔 【
    {0xDC, u'\u3001', u'\uFF5C'},  // 、 ｜
    {0xDD, u'\u3015', u'\u3011'},  // 〕 】
    {0xDE, u'\u2018', u'\u201D'},  // ‘ ”
    {0xE2, u'\u3001', u'|'},       // 、 and the ASCII bar
}};

// Bound on the commits of one flush, so a composition that never shrinks cannot hang
// the hook.
constexpr int kMaxFlushCommits = 16;

void typeChar(FrontEnd& fe, char16_t c) {
  fe.typeUnits(WideText(1, static_cast<wchar_t>(c)));
}

size_t firstOfPage(const FrontEnd& fe) {
  return static_cast<size_t>(fe.candPage()) * kPageSize;
}

}  // namespace

char16_t punctFor(uint32_t vk, bool shift) {
  for (const PunctKey& k : kPunct)
    if (k.vk == vk) return shift ? k.shifted : k.plain;
  return 0;
}

void sendTextUtf8(FrontEnd& fe, std::string_view text) {
  if (text.empty()) return;
  fe.typeUnits(utf16FromUtf8(text));
}

void countCommit() {
  if (++g_app.commitCount < kCommitsPerSave) return;
  g_eng.persistUserData();
  g_app.commitCount = 0;
}

bool tryPunct(FrontEnd& fe, uint32_t vk, bool& lastDigit) {
  const bool shift = fe.shiftHeld();
  if (vk == kVkPeriod && !shift && lastDigit) {
    flushComposition(fe);
    typeChar(fe, u'.');
    lastDigit = false;
    return true;
  }
  const char16_t mark = punctFor(vk, shift);
  if (mark == 0) return false;
  flushComposition(fe);
  typeChar(fe, mark);
  return true;
}

void finishCommit(FrontEnd& fe, size_t index) {
  const std::string text = g_eng.commit(index);
  sendTextUtf8(fe, text);
  countCommit();
  if (!g_eng.raw.empty())
    fe.candUpdate();
  else
    fe.candHide();
}

void flushComposition(FrontEnd& fe) {
  for (int i = 0; i < kMaxFlushCommits && !g_eng.raw.empty() && !g_eng.candidates.empty(); ++i)
    finishCommit(fe, firstOfPage(fe));
  if (!g_eng.raw.empty()) g_eng.reset();
  fe.candHide();
}

void endInputForRawKey(FrontEnd& fe) {
  if (symbolMode()) {
    symbolEnd();
    fe.candHide();
    return;
  }
  if (g_eng.strokeMode) {
    g_eng.strokeEnd();
    fe.candHide();
    return;
  }
  if (g_eng.editMode) {
    const std::string text = g_eng.editCurrentText();
    g_eng.commitEdited(text);
    sendTextUtf8(fe, text);
    fe.candHide();
    return;
  }
  flushComposition(fe);
}

void symbolCommitAt(FrontEnd& fe, size_t index) {
  const std::string text = symbolCommit(index);
  symbolEnd();
  fe.candHide();
  sendTextUtf8(fe, text);
}

void editAccept(FrontEnd& fe, size_t index) {
  if (g_eng.editAccept(index)) {
    fe.candUpdate();
    return;
  }
  std::string text = g_eng.takePendingCommit();
  if (text.empty()) text = g_eng.editCurrentText();
  if (!text.empty()) {
    g_eng.commitEdited(text);
    sendTextUtf8(fe, text);
    countCommit();
  }
  fe.candHide();
}

}  // namespace kavri
