// Commit and learning: hands out the chosen text, learns the choice, keeps the untyped rest
// of the composition after a partial commit and learns the assembled phrase at its end.
#include <algorithm>
#include <ctime>

#include "core/engine.h"

namespace kavri {

namespace {

int64_t nowSeconds() {
  return static_cast<int64_t>(std::time(nullptr));
}

size_t syllableCount(const std::string& pinyin) {
  return static_cast<size_t>(std::count(pinyin.begin(), pinyin.end(), ' ')) + 1;
}

std::string withoutSpaces(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

}  // namespace

std::string Engine::commit(size_t index) {
  if (index >= candidates.size()) return {};
  const Candidate c = candidates[index];  // a copy: the list is replaced below
  auto endComposition = [this] {
    raw.clear();
    candidates.clear();
    strokeMode = false;
    strokeKeys.clear();
    radicalFilter = false;
    radicalKey = 0;
    radicalPool.clear();
  };
  if (c.noLearn) {
    partialText.clear();
    partialPinyin.clear();
    endComposition();
    return c.word;
  }
  dict.learn(c, nowSeconds());

  if (c.sylEnds.empty() && !raw.empty() && !c.pinyin.empty()) {
    Segmentations segs = dict.segmentForInput(raw, 1);
    if (!segs.empty()) {
      const Segmentation& seg = segs.front();
      size_t k = std::min(syllableCount(c.pinyin), seg.size());
      std::string prefix;
      for (size_t i = 0; i < k; ++i) prefix += seg[i];
      if (seg.size() > syllableCount(c.pinyin) && withoutSpaces(c.pinyin) == prefix) {
        if (!partialPinyin.empty()) partialPinyin += ' ';
        partialPinyin += c.pinyin;
        partialText += c.word;
        std::string rest;
        for (size_t i = k; i < seg.size(); ++i) rest += seg[i];
        raw = rest;
        candidates.clear();
        refresh();
        return c.word;
      }
    }
  }

  if (!partialText.empty()) {
    if (!c.pinyin.empty()) {
      Entry phrase;
      phrase.word = partialText + c.word;
      phrase.pinyin = partialPinyin + " " + c.pinyin;
      phrase.freq = 1;
      phrase.type = kTypeLearned;
      dict.learn(phrase, nowSeconds());
    }
    partialText.clear();
    partialPinyin.clear();
  }
  endComposition();
  return c.word;
}

}  // namespace kavri
