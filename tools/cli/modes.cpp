// Stroke mode, symbol mode, the radical filter and delete mode in the interactive console.
// The keys follow the desktop's key tables as far as a terminal delivers them; before each
// redraw the mode's hint line is printed, with the stroke letters or the symbol page that
// the candidate line does not show.
#include "modes.h"

#include <ostream>
#include <sstream>

#include "core/symbol.h"

namespace kavri::cli {

namespace {

// Routes console keys to the special input modes and prints their hint lines. modesHook receives a
// key, modeKey picks a handler from the engine's and symbol module's state, and showMode prints
// the result if the key was consumed. A handler returns false to leave a key to ordinary input;
// some first end their mode and send the key through modeKey again. Mode state lives in the engine
// and the symbol module, apart from the two flags here, and s.page is shared by all the lists, so
// it goes back to 0 when a list changes its content.
bool s_deleteMode = false;    // the next digit deletes a learned word
bool s_symbolsTried = false;  // symbols.txt is read once, on the first i

bool isLetter(int key) {
  return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z');
}

char lowerLetter(int key) {
  // Expects a letter; any other key is merely narrowed to char.
  return static_cast<char>(key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key);
}

bool isDigit(int key) {
  // 0 is left out, which keeps key - '1' in digitIndex from going negative before its cast to an
  // unsigned type.
  return key >= '1' && key <= '9';
}

bool isBackspace(int key) {
  return key == 127 || key == 8;
}

bool isEnter(int key) {
  return key == '\n' || key == '\r';
}

size_t pagesOf(size_t count) {
  // Rounds up: with a page size of 5, 5 items give 9 / 5 = 1 page, 6 give 10 / 5 = 2, and none
  // give 0.
  return (count + kPageSize - 1) / kPageSize;
}

size_t digitIndex(const Session& s, int key) {
  // The digit counts within the shown page: on the third page (s.page 2), key 3 gives 2 *
  // kPageSize + 2. The result may lie past the end of the list, so the users of the index check
  // it.
  return s.page * kPageSize + static_cast<size_t>(key - '1');
}

void turnPage(Session& s, int key, size_t count) {
  if (key == '-' || key == ',' || key == kKeyLeft) {
    // Both directions stop at the ends. The test for 0 keeps the unsigned page from wrapping, and
    // an empty list has 0 pages, so it never moves forward.
    if (s.page > 0) --s.page;
  } else if (s.page + 1 < pagesOf(count)) {
    ++s.page;
  }
}

bool isPageKey(int key) {
  return key == '-' || key == ',' || key == '=' || key == '.' || key == '+' || key == kKeyLeft ||
         key == kKeyRight;
}

void typed(Session& s, const std::string& text) {
  s.committed += text;
  s.page = 0;
  if (!text.empty()) s.out << "\r\x1b[K=> " << text << '\n';
}

void commitCandidate(Session& s, size_t index) {
  if (index >= s.eng.candidates.size()) return;
  // commit changes the engine, so raw is read only afterwards: empty means the whole input was
  // converted and the line can be printed.
  std::string text = s.eng.commit(index);
  if (s.eng.raw.empty())
    typed(s, text);
  else
    s.committed += text;  // partial commit: the rest stays composed
}

void commitSymbol(Session& s, size_t index) {
  if (index >= symbolCount()) return;
  // The text is fetched before symbolEnd, while the symbol list that index refers to is still
  // active.
  std::string text = symbolCommit(index);
  symbolEnd();
  typed(s, text);
}

bool modeKey(Session& s, int key);

bool symbolKey(Session& s, int key) {
  if (key == 27) {
    symbolEnd();
  } else if (isBackspace(key)) {
    // A backspace with nothing left to remove leaves symbol mode.
    if (!symbolBack()) symbolEnd();
    s.page = 0;
  } else if (isDigit(key)) {
    commitSymbol(s, digitIndex(s, key));
  } else if (isEnter(key) || key == ' ') {
    if (symbolCount() > 0)
      commitSymbol(s, s.page * kPageSize);
    else
      symbolEnd();
  } else if (isLetter(key)) {
    if (symbolAdd(lowerLetter(key))) s.page = 0;
  } else if (isPageKey(key)) {
    turnPage(s, key, symbolCount());
  } else {
    // A key with no meaning here closes the mode and is reported as not handled.
    symbolEnd();
    return false;
  }
  return true;
}

bool strokeKey(Session& s, int key) {
  Engine& eng = s.eng;
  if (key == 27) {
    eng.strokeEnd();
  } else if (isBackspace(key)) {
    // Stroke mode does not outlive its last stroke: removing the only one ends the mode as well.
    if (!eng.strokeBack() || eng.strokeKeys.empty()) eng.strokeEnd();
    s.page = 0;
  } else if (isDigit(key)) {
    commitCandidate(s, digitIndex(s, key));
  } else if (key == ' ' || isEnter(key)) {
    // With no candidates, Enter leaves the mode while Space is swallowed and changes nothing.
    if (!eng.candidates.empty())
      commitCandidate(s, s.page * kPageSize);
    else if (isEnter(key))
      eng.strokeEnd();
  } else if (isLetter(key) && eng.strokeAdd(lowerLetter(key))) {
    s.page = 0;
  } else {
    // Any other letter starts pinyin; other keys act as they would without stroke mode.
    eng.strokeEnd();
    // strokeEnd must have cleared strokeMode by now, or modeKey would call this function again
    // without end. With raw empty the key then reaches idleKey, so i opens symbol mode straight
    // from stroke mode.
    s.page = 0;
    return modeKey(s, key);
  }
  return true;
}

bool radicalKey(Session& s, int key) {
  Engine& eng = s.eng;
  if (key == 27 || key == '\t') {
    eng.endRadicalFilter();
    s.page = 0;
  } else if (isLetter(key)) {
    eng.setRadicalKey(lowerLetter(key));
    s.page = 0;
  } else if (isDigit(key)) {
    commitCandidate(s, digitIndex(s, key));
  } else if (key == ' ') {
    if (!eng.candidates.empty()) commitCandidate(s, s.page * kPageSize);
  } else if (isPageKey(key)) {
    turnPage(s, key, eng.candidates.size());
  } else if (isBackspace(key)) {
    // Backspace leaves the filter and also deletes from the pinyin, in one key press.
    eng.endRadicalFilter();
    eng.backspace();
    s.page = 0;
  } else {
    // The filter ends before the key is dispatched again, so Delete pressed here goes on to
    // composingKey and can arm delete mode.
    eng.endRadicalFilter();
    s.page = 0;
    return modeKey(s, key);
  }
  return true;
}

bool deleteKey(Session& s, int key) {
  Engine& eng = s.eng;
  // Delete mode lasts for one key. Clearing the flag first also keeps modeKey below from returning
  // here; a second Delete arms it afresh through composingKey.
  s_deleteMode = false;
  if (key == 27) return true;
  if (!isDigit(key)) return modeKey(s, key);
  size_t index = digitIndex(s, key);
  // The word is copied before the removal, since the message needs it after the candidate may be
  // gone. An index past the list gives an empty word.
  std::string word = index < eng.candidates.size() ? eng.candidates[index].word : std::string();
  if (eng.removeLearnedCandidate(index)) s.out << "\r\x1b[Kremoved learned word " << word << '\n';
  if (eng.raw.empty()) eng.reset();
  s.page = 0;
  return true;
}

bool composingKey(Session& s, int key) {
  Engine& eng = s.eng;
  if (key == '\t') {
    // If the filter does not start, Tab is left to ordinary input.
    if (!eng.beginRadicalFilter()) return false;
    s.page = 0;
    return true;
  }
  if (key == kKeyDelete && !eng.candidates.empty()) {
    s_deleteMode = true;
    return true;
  }
  return false;
}

bool idleKey(Session& s, int key) {
  Engine& eng = s.eng;
  if (key == 'i' || key == 'I') {
    if (!s_symbolsTried) {
      // Set before loading, so a failed load is not repeated at every i; the key then counts as an
      // ordinary letter.
      s_symbolsTried = true;
      symbolLoad(s.opts.dataDir);
    }
    if (!symbolLoaded()) return false;
    symbolBegin();
    s.page = 0;
    return true;
  }
  if ((key == 'u' || key == 'U') && !eng.dict.strokeIndex.empty()) {
    eng.strokeBegin();
    s.page = 0;
    return true;
  }
  return false;
}

// The first matching state decides, as on the desktop.
bool modeKey(Session& s, int key) {
  Engine& eng = s.eng;
  // Symbol and stroke mode begin while raw is empty, so they are tested ahead of raw; otherwise
  // their keys would land in idleKey.
  if (symbolMode()) return symbolKey(s, key);
  if (eng.strokeMode) return strokeKey(s, key);
  if (eng.raw.empty()) {
    s_deleteMode = false;
    return idleKey(s, key);
  }
  if (eng.radicalFilter) return radicalKey(s, key);
  if (eng.editMode) return false;
  if (s_deleteMode) return deleteKey(s, key);
  return composingKey(s, key);
}

void showSymbolPage(Session& s) {
  std::ostringstream line;
  line << "\r\x1b[K符号 i" << symbolInput() << "  ";
  size_t first = s.page * kPageSize;
  for (size_t i = first; i < symbolCount() && i < first + kPageSize; ++i)
    line << (i - first + 1) << '.' << symbolItem(i) << ' ';
  if (pagesOf(symbolCount()) > 1)
    line << " [" << (s.page + 1) << '/' << pagesOf(symbolCount()) << ']';
  s.out << line.str() << '\n';
}

void showMode(Session& s) {
  std::string hint = consoleModeHint(s.eng, s_deleteMode);
  if (hint.empty()) return;
  if (symbolMode()) showSymbolPage(s);
  s.out << "\r\x1b[K";
  if (s.eng.strokeMode) s.out << "笔画 " << s.eng.strokeKeys;
  s.out << hint << '\n';
}

bool modesHook(Session& s, int key) {
  // An armed delete belongs to the current composition and must not carry over to the next one.
  if (s.eng.raw.empty()) s_deleteMode = false;
  if (!modeKey(s, key)) return false;
  showMode(s);
  return true;
}

// Nothing refers to this object by name; constructing it is what hands modesHook over, so it must
// stay even though it looks unused.
const RegisterKeyHook s_modesHook(modesHook);

}  // namespace

std::string consoleModeHint(const Engine& eng, bool deleteMode) {
  if (deleteMode && !eng.raw.empty()) return "    ✕ 删除模式：按数字删除学习词，Esc 取消";
  if (symbolMode()) return "    符号模式：名称拼音/首拼，数字选中，+/= 翻页，Esc 退出";
  if (eng.strokeMode) return "    h横 s竖 p撇 n捺 z折，Esc 退出";
  // A radicalKey of 0 means that no letter has been chosen yet, and the general filter hint below
  // is given instead.
  if (eng.radicalFilter && eng.radicalKey != 0)
    return std::string("    部首「") + eng.radicalKey + "」筛选：" +
           std::to_string(eng.candidates.size()) + " 条（Tab/Esc 退出）";
  if (eng.radicalFilter) return "    部首首字母筛选：w王 y月 c艹 s水…  （Tab/Esc 退出）";
  return {};
}

}  // namespace kavri::cli
