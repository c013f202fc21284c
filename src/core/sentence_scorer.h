// How the sentence decoder scores a reading of the typed syllables: each word's own score and
// what each seam between two words adds. A path's score is the sum, in the order the decoder
// adds them: for each word its own score, the clause-start lift when it begins the input, then
// (after a word) the seam bonus and the triple's gain, then, under the word trigram model, the
// model's lift; at the end the last word's clause-end lift and the clause frame's lift; a path of
// the second segmentation pays secondPenalty. The decoder keeps these answers in its caches and
// bounds them to prune; the exhaustive search of the tests scores every path with the same calls,
// so the two cannot drift apart. All weights are in dict_weights.h.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "core/dict.h"
#include "core/dict_weights.h"

namespace kavri {

class SentenceScorer {
 public:
  // What modelLogProb says of a reading the word-probability table does not list.
  static constexpr float kNotModelled = std::numeric_limits<float>::infinity();

  explicit SentenceScorer(const Dictionary& dict) : dict_(dict) {}

  // Whether the word trigram model scores the seams (the word-pair table is then not asked).
  bool trigramModel() const { return !dict_.languageModel.empty(); }
  // Whether the word-probability table scores the words (else their frequencies do).
  bool wordProbabilities() const { return dict_.wordPairs.hasWordScores(); }

  // log10 of the reading's probability in the word-probability table, or kNotModelled.
  float modelLogProb(const WordView& e) const;

  // A word's own score on len typed syllables; logProb is modelLogProb(e) when the table is
  // loaded, folded the syllables it matches only through fuzzy folding.
  float word(const WordView& e, size_t len, bool wholeInput, float logProb, uint8_t folded) const {
    float score = wordProbabilities() ? probabilityScore(e, len, wholeInput, logProb)
                                      : frequencyScore(e, len, wholeInput);
    return score - kFoldedSyllableCost * static_cast<float>(folded);
  }

  // How many of the typed syllables a word's pinyin matches only through folding (0 when it
  // spells the typed letters).
  static uint8_t foldedSyllables(std::string_view pinyin, std::span<const std::string> typed,
                                 bool typedExactly);

  // The weights of a seam's characters' bonus and of its word pair.
  float charSeamWeight() const { return wordProbabilities() ? kModelCharSeamWeight : 1.0f; }
  float pairWeight() const { return wordProbabilities() ? kModelPairWeight : kWordPairWeight; }

  // The bonus of a seam whose pair of readings (the next word's first character and syllable
  // after the last character before) was counted f times, unweighted.
  static float seamBonus(uint32_t f) {
    if (f == 0) return 0.0f;
    return std::min(1.0f, 0.22f * std::log10(static_cast<float>(f) + 1.0f));
  }
  // The same, its count looked up (unweighted; 0 when the counts are not loaded).
  float charSeam(std::string_view prevLastChar, std::string_view nextFirstChar,
                 std::string_view nextFirstSyl) const;

  // What a seam adds beside the model: its characters' bonus (charSeam, unweighted) and, when
  // no trigram model is loaded, the word pair's weight (pairWeight() is in pairs).
  float seam(float charBonus, float pairs) const { return charSeamWeight() * charBonus + pairs; }
  float pair(uint64_t prevWordKey, uint64_t nextWordKey) const {
    return pairWeight() * dict_.wordPairs.find(prevWordKey, nextWordKey);
  }
  // The gain of a word triple, weighted (history from WordPairs::tripleHistory).
  float triple(uint64_t history, uint64_t nextWordKey) const {
    return kTripleWeight * dict_.wordPairs.findTriple(history, nextWordKey);
  }

  // A word as the trigram model reads it: the model's word, or, for a word it does not know of
  // two to kMaxSplitChars characters, its likeliest split into words it does (by their own
  // probabilities): the seam onto it reads the split's first word, the seam after it follows
  // the split's last words.
  struct ModelWord {
    LanguageModel::WordId id = LanguageModel::kUnknown;  // the word, or its split's first
    float unigram = 0.0f;                                // log10 P(id) on its own
    bool split = false;
    LanguageModel::State exit;  // the state after the split's words (when split)
  };
  ModelWord modelWord(std::string_view word) const;

  // Under the trigram model: how much likelier the word is after the state than on its own,
  // weighted, with the state after it. A split word's history may make it less likely, as it
  // does its first part, but never likelier: what the model saw after the history is its
  // first part, not the phrase.
  float lift(const LanguageModel::State& state, const ModelWord& w,
             LanguageModel::State& after) const {
    return leave(w, entryLift(state, w, after), after);
  }
  // The two steps of lift: the first depends only on the state and the word's id (callers may
  // keep its answers by those), the second finishes it for a split word.
  float entryLift(const LanguageModel::State& state, const ModelWord& w,
                  LanguageModel::State& after) const {
    return kLmLiftWeight * (dict_.languageModel.score(state, w.id, after) - w.unigram);
  }
  static float leave(const ModelWord& w, float entry, LanguageModel::State& after) {
    if (!w.split) return entry;
    after = w.exit;
    return std::min(0.0f, entry);
  }
  // The most and least that lift gives over every history.
  float liftHigh(const ModelWord& w) const {
    float high = kLmLiftWeight * (dict_.languageModel.highest(w.id) - w.unigram);
    return w.split ? std::min(0.0f, high) : high;
  }
  float liftLow(const ModelWord& w) const {
    float low = kLmLiftWeight * (dict_.languageModel.lowest(w.id) - w.unigram);
    return w.split ? std::min(0.0f, low) : low;
  }

  // The lifts of a sentence's first character for beginning a clause, of its last for ending
  // one, and of a sentence of two or more words' last character given its first.
  float clauseStart(std::string_view firstChar) const;
  float clauseEnd(std::string_view lastChar) const;
  float frame(std::string_view firstChar, std::string_view lastChar) const;

  // What a sentence of the second segmentation pays, given how many syllables it has beyond
  // the first's.
  static float secondPenalty(size_t extraSyllables) {
    return kSecondPenalty + kSecondPerSyllable * static_cast<float>(extraSyllables);
  }

 private:
  static float typeBonus(const WordView& e, float fl, bool wholeInput);
  static float frequencyScore(const WordView& e, size_t len, bool wholeInput);
  static float probabilityScore(const WordView& e, size_t len, bool wholeInput, float logProb);

  const Dictionary& dict_;
};

// What a name or a learned word earns beyond its frequency: the user's own words win. A
// character learned on its own syllable was picked among homophones for one context; a
// word's bonus would let it outweigh the context of every later sentence with that syllable
// (时 for shi in 时间), so it only tips a choice the context leaves open.
inline float SentenceScorer::typeBonus(const WordView& e, float fl, bool wholeInput) {
  if (e.type == kTypeName) return 2.2f * fl + 1.2f - (e.lastUsed <= 0 && !wholeInput ? 0.8f : 0.0f);
  if (e.type == kTypeLearned) return fl <= 1.0f ? kLearnedCharBonus : 2.2f * fl + 1.2f;
  return 0.0f;
}

// A word's score from its frequency alone (no word-probability table).
inline float SentenceScorer::frequencyScore(const WordView& e, size_t len, bool wholeInput) {
  float l = std::log10(static_cast<float>(e.freq) + 1.0f);
  float fl = static_cast<float>(len);
  float base;
  if (len <= 1) {
    base = 0.32f * l - 3.6f;
  } else {
    float g = std::clamp((l - 1.7f) / 3.3f, 0.0f, 1.1f);
    base = l + 1.5f * (fl - 1.0f) * g;
  }
  return base + typeBonus(e, fl, wholeInput);
}

// Under the word-probability table: log10 of the word's probability, so that a path scores as
// the model's sentence probability once the seams add the pairs' lifts. A word the table does
// not list gets an estimate from its frequency. The per-syllable credit makes up for the
// model's splitting text into shorter words than the dictionary; a word the model rarely saw
// whole stands for itself, and credited fully it displaced common words (蜗角 for 我叫).
inline float SentenceScorer::probabilityScore(const WordView& e, size_t len, bool wholeInput,
                                              float logProb) {
  float perSyllable = kModelPerSyllable;
  if (logProb == kNotModelled) {
    float l = std::log10(static_cast<float>(e.freq) + 1.0f);
    logProb = len <= 1 ? kUnknownCharBase + kUnknownCharSlope * l
                       : kUnknownWordBase + kUnknownWordSlope * l;
  } else {
    perSyllable *= std::clamp((logProb - kRareWordLogProb) / kRareWordRamp, kRareWordCredit, 1.0f);
  }
  float fl = static_cast<float>(len);
  return logProb + perSyllable * (fl - 1.0f) + typeBonus(e, fl, wholeInput);
}

}  // namespace kavri
