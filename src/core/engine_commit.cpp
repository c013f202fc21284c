// Commit and learning: hands out the chosen text, learns the choice, keeps the untyped rest
// of the composition after a partial commit and learns the assembled phrase at its end.
#include <algorithm>

#include "core/engine.h"
#include "core/text.h"

namespace kavri {

namespace {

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
bool restAfterWord(const convert::SyllableGraph& graph, const std::string& pinyin,
                   std::string& rest) {
  if (graph.input().empty() || pinyin.empty()) return false;
  const size_t k = syllableCount(pinyin);
  const std::string letters = withoutSpaces(pinyin);
  for (const Segmentation& seg : graph.best(kRestReadings)) {
    if (seg.size() <= k) continue;
    std::string prefix;
    // As stored: a syllable typed lue reads a word's lve.
    for (size_t i = 0; i < k; ++i) appendNormalized(prefix, seg[i], FuzzyOptions{false, false});
    if (prefix != letters) continue;
    rest.clear();
    for (size_t i = k; i < seg.size(); ++i) rest += seg[i];
    return true;
  }
  return false;
}

}  // namespace

std::string Engine::commit(size_t index) {
  if (index >= candidates_.size()) return {};
  const Candidate c = candidates_[index];  // a copy: the list is replaced below
  auto endComposition = [this] {
    raw_.clear();
    candidates_.clear();
    strokeMode_ = false;
    strokeKeys_.clear();
    radicalFilter_ = false;
    radicalKey_ = 0;
    radicalPool_.clear();
  };
  if (c.noLearn) {
    partialText_.clear();
    partialPinyin_.clear();
    endComposition();
    return c.word;
  }
  // A character found by its strokes says nothing of how it reads among other words, and
  // the stroke list reads no learned data: learned under its reading, one such choice would
  // outweigh the context of every sentence with that syllable (人 in 认识你).
  if (!strokeMode_) dict_.learn(c, clock_());

  std::string rest;
  if (c.sylEnds.empty() && restAfterWord(graph(), c.pinyin, rest)) {
    if (!partialPinyin_.empty()) partialPinyin_ += ' ';
    partialPinyin_ += c.pinyin;
    partialText_ += c.word;
    raw_ = rest;
    keysFollowRaw();
    candidates_.clear();
    refresh();
    return c.word;
  }

  if (!partialText_.empty()) {
    if (!c.pinyin.empty()) {
      Entry phrase;
      phrase.word = partialText_ + c.word;
      phrase.pinyin = partialPinyin_ + " " + c.pinyin;
      phrase.freq = 1;
      phrase.type = kTypeLearned;
      dict_.learn(phrase, clock_());
    }
    partialText_.clear();
    partialPinyin_.clear();
  }
  endComposition();
  return c.word;
}

size_t Engine::forgetLearned(const std::vector<std::string>& words) {
  const size_t removed = dict_.removeLearnedBatch(words);
  if (removed > 0 && !raw_.empty()) refresh();
  return removed;
}

size_t Engine::forgetAllLearned() {
  const size_t removed = dict_.clearLearned();
  if (removed > 0 && !raw_.empty()) refresh();
  return removed;
}

}  // namespace kavri
