#include "core/convert/seam_cache.h"

#include "core/dict_weights.h"

namespace kavri::convert {

namespace {

float charSeamWeight(const Dictionary& dict) {
  return SentenceScorer(dict).charSeamWeight();
}

// The bonus of the characters on either side of a seam.
float charSeamAt(const Dictionary& dict, const Edge& prev, const Edge& next) {
  if (dict.pairFreqs.empty() || next.firstChar.empty() || next.firstSyl.empty() ||
      prev.lastChar.empty())
    return 0.0f;
  const PairCounts::Group& g = groupOf(dict, next);
  if (g.valid && g.begin == g.end) return 0.0f;
  if (g.valid && prev.lastPacked)
    return SentenceScorer::seamBonus(PairCounts::countIn(g, prev.lastCode));
  return SentenceScorer(dict).charSeam(prev.lastChar, next.firstChar, next.firstSyl);
}

// The seam bonus between a word and the next: its characters' and, for a pair of words that
// often stand together, how much likelier the next word is after this one.
float seamAt(const Dictionary& dict, const Edge& prev, const Edge& next) {
  groupOf(dict, next);  // sets its pair bound
  const SentenceScorer scorer(dict);
  float chars = charSeamAt(dict, prev, next);
  // Most words begin or end no listed pair: the table is not even asked then.
  float pairs = next.pairBound > 0 && startsPairs(dict, prev)
                    ? scorer.pair(prev.wordKey, next.wordKey)
                    : 0.0f;
  return scorer.seam(chars, pairs);
}

}  // namespace

const PairCounts::Group& fetchGroup(const Dictionary& dict, const Edge& e) {
  e.groupFetched = true;
  if (dict.languageModel.empty()) {
    e.pairBound = dict.wordPairs.maxBefore(e.wordKey);
    e.tripleBound = dict.wordPairs.hasTriples() ? dict.wordPairs.maxTripleBefore(e.wordKey) : 0.0f;
    e.bonusBound = pairWeight(dict) * e.pairBound + kTripleWeight * e.tripleBound;
  } else {
    // The model scores every seam; the word-pair table is not asked.
    e.pairBound = 0.0f;
    e.tripleBound = 0.0f;
    e.bonusBound = e.liftHigh;
  }
  if (dict.pairFreqs.empty() || e.firstChar.empty() || e.firstSyl.empty()) return e.group;
  e.group = dict.pairFreqs.group(e.firstChar, 'L', e.firstSyl);
  if (!e.group.valid || e.group.begin != e.group.end) {
    e.charBound = charSeamWeight(dict);
    e.bonusBound += e.charBound;
  }
  return e.group;
}

void fetchClauseLifts(const Dictionary& dict, const Edge& e) {
  e.liftsFetched = true;
  const SentenceScorer scorer(dict);
  e.startLift = scorer.clauseStart(e.firstChar);
  e.endLift = scorer.clauseEnd(e.lastChar);
}

float SeamMemo::add(const Dictionary& dict, const Edge& prev, const Edge& next, uint64_t key) {
  float bonus = seamAt(dict, prev, next);
  if (used_ >= kSlots / 2) clear();
  size_t i = slotOf(key);
  while (keys_[i] != 0) i = (i + 1) & (kSlots - 1);
  keys_[i] = key;
  bonuses_[i] = bonus;
  ++used_;
  return bonus;
}

}  // namespace kavri::convert
