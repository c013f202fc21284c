// Stroke mode, the radical filter and the removal of learned candidates: small modes that
// work on the engine's candidate list instead of on pinyin.
#include <algorithm>
#include <unordered_set>

#include "core/engine.h"

namespace kavri {

namespace {

constexpr size_t kStrokeLimit = 60;
constexpr size_t kRadicalPoolLookups = 3000;

bool isStrokeLetter(char c) {
  return c == 'h' || c == 's' || c == 'p' || c == 'n' || c == 'z';
}

std::string lowerLettersOnly(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c >= 'a' && c <= 'z') out += c;
  return out;
}

}  // namespace

void Engine::strokeBegin() {
  endRadicalFilter();
  strokeKeys_.clear();
  strokeMode_ = true;
  raw_.clear();
  candidates_.clear();
}

bool Engine::strokeAdd(char c) {
  if (!strokeMode_ || !isStrokeLetter(c)) return false;
  strokeKeys_ += c;
  awaitLateTables();
  dict_.lookupByStroke(strokeKeys_, candidates_, kStrokeLimit);
  return true;
}

bool Engine::strokeBack() {
  if (!strokeMode_) return false;
  if (strokeKeys_.empty()) {
    strokeEnd();
    return false;
  }
  strokeKeys_.pop_back();
  if (strokeKeys_.empty()) {
    candidates_.clear();
  } else {
    awaitLateTables();
    dict_.lookupByStroke(strokeKeys_, candidates_, kStrokeLimit);
  }
  return true;
}

void Engine::strokeEnd() {
  strokeMode_ = false;
  strokeKeys_.clear();
  candidates_.clear();
}

bool Engine::beginRadicalFilter() {
  if (radicalFilter_) return true;
  awaitLateTables();
  if (candidates_.empty() || dict_.radicalInitials.empty()) return false;
  radicalPool_.clear();
  dict_.lookup(raw_, settings_, radicalPool_, kRadicalPoolLookups);
  // Nothing shown before the filter may be lost by widening the list.
  std::unordered_set<std::string> inPool;
  inPool.reserve(radicalPool_.size());
  for (const Candidate& c : radicalPool_) inPool.insert(c.word);
  for (const Candidate& c : candidates_)
    if (inPool.insert(c.word).second) radicalPool_.push_back(c);
  radicalFilter_ = true;
  radicalKey_ = 0;
  return true;
}

bool Engine::setRadicalKey(char c) {
  if (!radicalFilter_ || c < 'a' || c > 'z') return false;
  radicalKey_ = c;
  candidates_.clear();
  awaitLateTables();
  for (const Candidate& cand : radicalPool_)
    if (dict_.radicalInitialOf(cand.word) == c) candidates_.push_back(cand);
  const std::string letters = lowerLettersOnly(raw_);
  if (!letters.empty()) {
    std::stable_partition(candidates_.begin(), candidates_.end(), [&](const Candidate& cand) {
      return lowerLettersOnly(cand.pinyin) == letters;
    });
  }
  return !candidates_.empty();
}

void Engine::endRadicalFilter() {
  if (!radicalFilter_) return;
  candidates_.swap(radicalPool_);
  radicalPool_.clear();
  radicalFilter_ = false;
  radicalKey_ = 0;
}

bool Engine::removeLearnedCandidate(size_t index) {
  if (index >= candidates_.size()) return false;
  const std::string word = candidates_[index].word;
  if (!dict_.removeLearned(word)) return false;
  // Saved by the caller: this runs on the keyboard's thread, which never waits for a disk.
  if (!raw_.empty()) refresh();
  return true;
}

}  // namespace kavri
