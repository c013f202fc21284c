// Edit mode: a cursor walks over the characters of a converted sentence; at each position
// the candidates are whole-sentence alternatives differing only there. The finished sentence
// is sent and learned as one word.
#include <algorithm>
#include <utility>

#include "core/engine.h"
#include "core/text.h"

namespace kavri {

// Only a candidate with sylEnds can be edited; its last value becomes the number of cursor
// positions, and a pos beyond it starts at 0. The candidate is held by reference, so its fields
// are copied out before refresh() can replace the list.
bool Engine::beginEdit(size_t index, size_t pos) {
  if (index >= candidates_.size()) return false;
  const Candidate& c = candidates_[index];
  if (c.sylEnds.empty()) return false;
  editLen_ = c.sylEnds.back();
  editPos_ = pos < editLen_ ? pos : 0;
  editText_ = c.word;
  editBase_ = editText_;
  // The positions are characters; their syllables come from the sentence itself, since
  // the best split of the letters alone may differ (a trailing piece of several syllables).
  editPinyin_ = syllableCount(c.pinyin) == utf8Chars(c.word) ? c.pinyin : std::string();
  editChanged_ = false;
  editSame_ = false;
  pendingCommit_.clear();
  splitAroundCursor(editText_);
  editMode_ = true;
  refresh();
  return true;
}

// Leaves out the character at editPos_ and keeps what stands on either side. For 认识你 with editPos_
// 1, the prefix is the 3 bytes of 认, the suffix starts at byte 6, and 3 is returned.
size_t Engine::splitAroundCursor(const std::string& text) {
  size_t prefixEnd = text.size();
  size_t suffixStart = text.size();
  size_t i = 0;
  for (size_t n = 0; i < text.size(); ++n) {
    size_t len = static_cast<size_t>(utf8Len(static_cast<unsigned char>(text[i])));
    // A character cut off at the end of the text stops the walk, so its bytes enter neither part.
    if (i + len > text.size()) break;
    if (n == editPos_) prefixEnd = i;
    i += len;
    if (n == editPos_) {
      suffixStart = i;
      break;
    }
  }
  if (prefixEnd == text.size()) prefixEnd = i;  // text shorter than the cursor position
  editPrefix_ = text.substr(0, prefixEnd);
  editSuffix_ = suffixStart < text.size() ? text.substr(suffixStart) : std::string();
  editPrefixBytes_ = editPrefix_.size();
  return editPrefixBytes_;
}

bool Engine::moveWord(int delta) {
  if (!editMode_ || editLen_ == 0) return false;
  if (!candidates_.empty()) editText_ = candidates_.front().word;
  // While nothing different has been accepted, moving goes back to the base sentence, whatever the
  // front candidate says.
  if (!editChanged_) editText_ = editBase_;
  // Signed, so that a step left from 0 gives -1 and is clamped rather than wrapping round.
  int64_t next = static_cast<int64_t>(static_cast<int32_t>(editPos_) + delta);
  if (next < 0) next = 0;
  if (static_cast<uint64_t>(next) >= editLen_) next = static_cast<int64_t>(editLen_ - 1);
  if (static_cast<uint64_t>(next) == editPos_) return false;
  editPos_ = static_cast<uint64_t>(next);
  splitAroundCursor(editText_);
  refresh();
  return true;
}

// True means that editing goes on. False means either a bad call or a finished sentence, which
// then waits in pendingCommit_.
bool Engine::editAccept(size_t index) {
  if (!editMode_ || index >= candidates_.size()) return false;
  const std::string& s = candidates_[index].word;
  if (s != editText_) {
    editChanged_ = true;
    editText_ = s;
  }
  ++editPos_;
  if (editPos_ < editLen_) {
    splitAroundCursor(editText_);
    refresh();
    return editMode_;
  }
  pendingCommit_ = editText_;
  editMode_ = false;
  return false;
}

// Leaves pendingCommit_ alone; endEditKeepRaw() clears it itself.
void Engine::resetEditFields() {
  editMode_ = false;
  editChanged_ = false;
  editSame_ = false;
  editPos_ = 0;
  editLen_ = 0;
  editPrefixBytes_ = 0;
  editPrefix_.clear();
  editSuffix_.clear();
  editText_.clear();
  editBase_.clear();
  editPinyin_.clear();
}

void Engine::endEdit() {
  resetEditFields();
  refresh();
}

void Engine::endEditKeepRaw() {
  resetEditFields();
  pendingCommit_.clear();
}

// Turns the spaces into apostrophes to keep the sentence's own split: "ren shi ni" becomes
// "ren'shi'ni".
std::string Engine::editInput() const {
  if (editPinyin_.empty()) return raw_;
  std::string input = editPinyin_;
  std::replace(input.begin(), input.end(), ' ', '\'');
  return input;
}

std::string Engine::editCurrentText() const {
  return candidates_.empty() ? std::string() : candidates_.front().word;
}

void Engine::commitEdited(const std::string& text) {
  const std::string sentencePinyin = std::exchange(editPinyin_, std::string());
  editMode_ = false;
  editChanged_ = false;
  editSame_ = false;
  editPos_ = 0;
  editLen_ = 0;
  pendingCommit_.clear();
  if (!text.empty()) {
    Entry e;
    e.word = text;
    e.type = kTypeLearned;
    e.freq = 1;
    e.lastUsed = 0;
    e.cat = 0;
    e.pinyin = raw_;
    Segmentations segs = graph().best(1);
    // A reading needs one syllable per character. If neither the sentence's pinyin nor the best
    // split fits, the raw letters stay as the reading.
    if (!sentencePinyin.empty() && syllableCount(sentencePinyin) == utf8Chars(text)) {
      e.pinyin = sentencePinyin;
    } else if (!segs.empty() && segs[0].size() == utf8Chars(text)) {
      e.pinyin.clear();
      for (const std::string& syl : segs[0]) {
        if (!e.pinyin.empty()) e.pinyin += ' ';
        e.pinyin += syl;
      }
    }
    dict_.learn(e, clock_());
  }
  // Text left from an earlier partial commit would otherwise be joined to the next composition's
  // phrase by commit().
  partialText_.clear();
  partialPinyin_.clear();
  raw_.clear();
  candidates_.clear();
}

}  // namespace kavri
