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

// How many readings of the composition are searched for the chosen word's letters.
constexpr int kRestReadings = 8;

// The letters left after a word that spells the first syllables of a reading of raw. The
// best reading is tried first; the others too, because the best one may end in a piece
// that is no syllable (zhong|guox) and the rest the user typed must not be lost.
bool restAfterWord(const Dictionary& dict, const std::string& raw, const std::string& pinyin,
                   std::string& rest) {
  if (raw.empty() || pinyin.empty()) return false;
  const size_t k = syllableCount(pinyin);
  const std::string letters = withoutSpaces(pinyin);
  for (const Segmentation& seg : dict.segmentForInput(raw, kRestReadings)) {
    if (seg.size() <= k) continue;
    std::string prefix;
    for (size_t i = 0; i < k; ++i) prefix += seg[i];
    if (prefix != letters) continue;
    rest.clear();
    for (size_t i = k; i < seg.size(); ++i) rest += seg[i];
    return true;
  }
  return false;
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

  std::string rest;
  if (c.sylEnds.empty() && restAfterWord(dict, raw, c.pinyin, rest)) {
    if (!partialPinyin.empty()) partialPinyin += ' ';
    partialPinyin += c.pinyin;
    partialText += c.word;
    raw = rest;
    candidates.clear();
    refresh();
    return c.word;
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
