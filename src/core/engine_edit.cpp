// Edit mode: a cursor walks over the characters of a converted sentence; at each position
// the candidates are whole-sentence alternatives differing only there. The finished sentence
// is sent and learned as one word.
#include <ctime>

#include "core/engine.h"

namespace kavri {

namespace {

// Character length by lead byte, as the cursor steps through the sentence.
size_t leadLen(unsigned char b) {
  if (b >= 0xC0 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF7) return 4;
  return 1;
}

// Character count for the learned entry's pinyin: every non-ASCII lead byte outside the two-
// and three-byte ranges counts as a four-byte character.
size_t countChars(const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    i += b < 0x80 ? 1 : (b >= 0xC0 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : 4;
  }
  return n;
}

}  // namespace

bool Engine::beginEdit(size_t index, size_t pos) {
  if (index >= candidates.size()) return false;
  const Candidate& c = candidates[index];
  if (c.sylEnds.empty()) return false;
  editLen = c.sylEnds.back();
  editPos = pos < editLen ? pos : 0;
  editText = c.word;
  editBase = editText;
  editChanged = false;
  editSame = false;
  pendingCommit.clear();
  splitAroundCursor(editText);
  editMode = true;
  refresh();
  return true;
}

size_t Engine::splitAroundCursor(const std::string& text) {
  size_t prefixEnd = text.size();
  size_t suffixStart = text.size();
  size_t i = 0;
  for (size_t n = 0; i < text.size(); ++n) {
    size_t len = leadLen(static_cast<unsigned char>(text[i]));
    if (i + len > text.size()) break;
    if (n == editPos) prefixEnd = i;
    i += len;
    if (n == editPos) {
      suffixStart = i;
      break;
    }
  }
  if (prefixEnd == text.size()) prefixEnd = i;  // text shorter than the cursor position
  editPrefix = text.substr(0, prefixEnd);
  editSuffix = suffixStart < text.size() ? text.substr(suffixStart) : std::string();
  editPrefixBytes = editPrefix.size();
  return editPrefixBytes;
}

bool Engine::moveWord(int delta) {
  if (!editMode || editLen == 0) return false;
  if (!candidates.empty()) editText = candidates.front().word;
  if (!editChanged) editText = editBase;
  int64_t next = static_cast<int64_t>(static_cast<int32_t>(editPos) + delta);
  if (next < 0) next = 0;
  if (static_cast<uint64_t>(next) >= editLen) next = static_cast<int64_t>(editLen - 1);
  if (static_cast<uint64_t>(next) == editPos) return false;
  editPos = static_cast<uint64_t>(next);
  splitAroundCursor(editText);
  refresh();
  return true;
}

bool Engine::editAccept(size_t index) {
  if (!editMode || index >= candidates.size()) return false;
  const std::string& s = candidates[index].word;
  if (s != editText) {
    editChanged = true;
    editText = s;
  }
  ++editPos;
  if (editPos < editLen) {
    splitAroundCursor(editText);
    refresh();
    return editMode;
  }
  pendingCommit = editText;
  editMode = false;
  return false;
}

namespace {

void resetEditFields(Engine& e) {
  e.editMode = false;
  e.editChanged = false;
  e.editSame = false;
  e.editPos = 0;
  e.editLen = 0;
  e.editPrefixBytes = 0;
  e.editPrefix.clear();
  e.editSuffix.clear();
  e.editText.clear();
  e.editBase.clear();
}

}  // namespace

void Engine::endEdit() {
  resetEditFields(*this);
  refresh();
}

void Engine::endEditKeepRaw() {
  resetEditFields(*this);
  pendingCommit.clear();
}

std::string Engine::editCurrentText() const {
  return candidates.empty() ? std::string() : candidates.front().word;
}

void Engine::commitEdited(const std::string& text) {
  editMode = false;
  editChanged = false;
  editSame = false;
  editPos = 0;
  editLen = 0;
  pendingCommit.clear();
  if (!text.empty()) {
    Entry e;
    e.word = text;
    e.type = kTypeLearned;
    e.freq = 1;
    e.lastUsed = 0;
    e.cat = 0;
    e.pinyin = raw;
    Segmentations segs = dict.segmentForInput(raw, 1);
    if (!segs.empty() && segs[0].size() == countChars(text)) {
      e.pinyin.clear();
      for (const std::string& syl : segs[0]) {
        if (!e.pinyin.empty()) e.pinyin += ' ';
        e.pinyin += syl;
      }
    }
    dict.learn(e, static_cast<int64_t>(std::time(nullptr)));
  }
  partialText.clear();
  partialPinyin.clear();
  raw.clear();
  candidates.clear();
}

}  // namespace kavri
