// Text output of the input session: the Chinese punctuation table and the commit
// sequences the key tables run (commit a candidate, flush the composition, commit a
// symbol, accept an edit-mode word), with the count of commits towards the next save.
#include "front/hook_session.h"

#include <array>

#include "core/engine.h"
#include "core/symbol.h"
#include "front/key_names.h"

namespace kavri {

namespace {

// The character a key types, read from the user's layout at the edge, decides the mark:
// a key that types '/' gives ／ on whatever keyboard it sits.
struct PunctChar {
  char16_t ch;
  char16_t mark;
};

// — and … go out twice (—— and ……), as Chinese text writes them; see tryPunct.
constexpr std::array<PunctChar, 32> kPunct{{
    {u'!', u'\uFF01'},  {u'@', u'\uFF20'},  {u'#', u'\uFF03'}, {u'$', u'\uFFE5'}, {u'%', u'\uFF05'},
    {u'^', u'\u2026'},  {u'&', u'\uFF06'},  {u'*', u'\uFF0A'}, {u'(', u'\uFF08'}, {u')', u'\uFF09'},
    {u';', u'\uFF1B'},  {u':', u'\uFF1A'},  {u'=', u'\uFF1D'}, {u'+', u'\uFF0B'}, {u',', u'\uFF0C'},
    {u'<', u'\u300A'},  {u'-', u'\uFF0D'},  {u'_', u'\u2014'}, {u'.', u'\u3002'}, {u'>', u'\u300B'},
    {u'/', u'\uFF0F'},  {u'?', u'\uFF1F'},  {u'`', u'\u00B7'}, {u'~', u'\uFF5E'}, {u'[', u'\u3014'},
    {u'{', u'\u3010'},  {u'\\', u'\u3001'}, {u'|', u'\uFF5C'}, {u']', u'\u3015'}, {u'}', u'\u3011'},
    {u'\'', u'\u2018'}, {u'"', u'\u201D'},  // each then paired by pairedQuote
}};

constexpr uint32_t kVkOem102 = 0xE2;
constexpr uint32_t kVkNumpadFirst = 0x60;  // digits and operators of the keypad
constexpr uint32_t kVkNumpadLast = 0x6F;

// The character behind a key the dispatch names: the event's own, or for a key that stands
// in for another (the keypad's + as =), the US character of the key it stands for.
char16_t charOfKey(uint32_t vk, const KeyEvent& ev) {
  if (vk != ev.vk) {
    if (vk != vk::kOemPlus && vk != vk::kOemMinus) return 0;
    return static_cast<char16_t>(usChar(vk, ev.shift));
  }
  // The keypad types its digits and operators as they are, in either mode.
  if (vk >= kVkNumpadFirst && vk <= kVkNumpadLast) return 0;
  return ev.ch;
}

// Bound on the commits of one flush, so a composition that never shrinks cannot hang
// the hook.
constexpr int kMaxFlushCommits = 16;

}  // namespace

char16_t punctFor(char16_t ch) {
  for (const PunctChar& p : kPunct)
    if (p.ch == ch) return p.mark;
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
  const char16_t ch = charOfKey(vk, ev_);
  if (ch == u'.' && s_.lastDigit) {
    flushComposition();
    lastCommitWord_.clear();
    typeChar(u'.');
    s_.lastDigit = false;
    return true;
  }
  char16_t mark = punctFor(ch);
  if (mark == 0) return false;
  if (!eng_.settings().chinesePunct) {
    // The key's own character: the application types it, or after a composition we do.
    if (eng_.raw().empty()) return false;
    flushComposition();
    lastCommitWord_.clear();
    typeChar(ch);
    return true;
  }
  // The 102nd key of European keyboards keeps its bar ASCII, as on the US layout it is.
  if (vk == kVkOem102 && ch == u'|') mark = u'|';
  if (ch == u'\'' || ch == u'"') mark = pairedQuote(ch == u'"');
  flushComposition();
  lastCommitWord_.clear();
  typeChar(mark);
  // The dash and the ellipsis of Chinese text are two characters long: —— and …….
  if (mark == u'\u2014' || mark == u'\u2026') typeChar(mark);
  return true;
}

void InputSession::finishCommit(size_t index, bool listNext) {
  const std::string text = eng_.commit(index);
  typeText(text);
  countCommit();
  if (!eng_.raw().empty()) {
    update();
    return;
  }
  hide();
  afterCommit(text, listNext);
}

void InputSession::chooseNextWord(size_t index) {
  const std::string word = nextWords_[index].word;
  typeText(word);
  hide();
  afterCommit(word);
}

void InputSession::flushComposition() {
  for (int i = 0; i < kMaxFlushCommits && !eng_.raw().empty() && !eng_.candidates().empty(); ++i)
    finishCommit(pageStart(), false);
  // Letters nothing converts are typed as they are: a mark never swallows them.
  if (!eng_.raw().empty()) {
    type(eng_.typedKeys());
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
    typeText(text);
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
    typeText(text);
    countCommit();
  }
  hide();
  if (!text.empty()) afterCommit(text);
}

}  // namespace kavri
