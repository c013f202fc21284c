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
  strokeKeys.clear();
  strokeMode = true;
  raw.clear();
  candidates.clear();
}

bool Engine::strokeAdd(char c) {
  if (!strokeMode || !isStrokeLetter(c)) return false;
  strokeKeys += c;
  dict.lookupByStroke(strokeKeys, candidates, kStrokeLimit);
  return true;
}

bool Engine::strokeBack() {
  if (!strokeMode) return false;
  if (strokeKeys.empty()) {
    strokeEnd();
    return false;
  }
  strokeKeys.pop_back();
  if (strokeKeys.empty())
    candidates.clear();
  else
    dict.lookupByStroke(strokeKeys, candidates, kStrokeLimit);
  return true;
}

void Engine::strokeEnd() {
  strokeMode = false;
  strokeKeys.clear();
  candidates.clear();
}

bool Engine::beginRadicalFilter() {
  if (radicalFilter) return true;
  if (candidates.empty() || dict.radicalInitials.empty()) return false;
  radicalPool.clear();
  dict.lookup(raw, settings, radicalPool, kRadicalPoolLookups);
  // Nothing shown before the filter may be lost by widening the list.
  std::unordered_set<std::string> inPool;
  inPool.reserve(radicalPool.size());
  for (const Candidate& c : radicalPool) inPool.insert(c.word);
  for (const Candidate& c : candidates)
    if (inPool.insert(c.word).second) radicalPool.push_back(c);
  radicalFilter = true;
  radicalKey = 0;
  return true;
}

bool Engine::setRadicalKey(char c) {
  if (!radicalFilter || c < 'a' || c > 'z') return false;
  radicalKey = c;
  candidates.clear();
  for (const Candidate& cand : radicalPool)
    if (dict.radicalInitialOf(cand.word) == c) candidates.push_back(cand);
  const std::string letters = lowerLettersOnly(raw);
  if (!letters.empty()) {
    std::stable_partition(candidates.begin(), candidates.end(), [&](const Candidate& cand) {
      return lowerLettersOnly(cand.pinyin) == letters;
    });
  }
  return !candidates.empty();
}

void Engine::endRadicalFilter() {
  if (!radicalFilter) return;
  candidates.swap(radicalPool);
  radicalPool.clear();
  radicalFilter = false;
  radicalKey = 0;
}

bool Engine::removeLearnedCandidate(size_t index) {
  if (index >= candidates.size()) return false;
  const std::string word = candidates[index].word;
  if (!dict.removeLearned(word)) return false;
  persistUserData();
  if (!raw.empty()) refresh();
  return true;
}

}  // namespace kavri
