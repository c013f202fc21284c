// The pieces every stage of the sentence decoder reads: a word placed over a span of syllables
// (an edge), a node of the search, and the stamps of the tables all of it was built from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/dict.h"
#include "core/sentence_scorer.h"

namespace kavri::convert {

using namespace sentence_limits;

inline constexpr float kNotModelled = SentenceScorer::kNotModelled;

// Syllables of a reading; an empty one counts as one.
inline size_t syllablesOf(std::string_view pinyin) {
  return static_cast<size_t>(std::count(pinyin.begin(), pinyin.end(), ' ')) + 1;
}

// Its fields ordered by alignment, each kind with its own comment: typing the dev corpus kept
// up to some 17,000 at once (4.2 MB), and the order of meaning left 16 bytes of padding in each.
struct Edge {
  size_t from;
  size_t to;
  WordView entry;
  std::string_view firstChar;
  std::string_view lastChar;
  std::string_view firstSyl;
  uint64_t wordKey;  // WordPairs::wordKey of the word
  // The pair counts of the first character and syllable and a bound on the seam bonus they
  // give, fetched when a seam first needs them (groupFetched).
  mutable PairCounts::Group group;
  float logp;
  // The first and last characters packed for the pair counts (valid when the flags are set).
  uint32_t firstCode;
  uint32_t lastCode;
  // The word as the language model reads it (SentenceScorer::modelWord) and the most and least
  // its history can add to it.
  SentenceScorer::ModelWord lm;
  float liftHigh;
  float liftLow;
  uint32_t id;  // numbers the word placed, for the seams kept (kept when it moves)
  mutable float bonusBound;
  mutable float charBound;    // the part of the bound the characters' pair counts give
  mutable float pairBound;    // the highest word-pair weight onto it
  mutable float tripleBound;  // the highest gain of a word triple ending in it
  // Its clause-start and clause-end lifts, fetched when first asked (liftsFetched): an edge
  // from the start is asked again for every position searched, and the same edges end many
  // inputs.
  mutable float startLift;
  mutable float endLift;
  bool firstPacked;
  bool lastPacked;
  bool typedExactly;  // its pinyin is the letters typed, not only their folded form
  uint8_t folded;     // syllables that match the typed ones only through folding
  // Whether some word pair begins with the word: asked only when a seam from it could use a
  // pair, since most edges never reach such a seam and each question is a cache miss.
  mutable bool startsFetched;
  mutable bool startsPairs;
  mutable bool groupFetched;
  mutable bool liftsFetched;
};

struct Node {
  float score;
  uint32_t prevIndex;  // in the nodes of edge->from, where the node came from
  const Edge* edge;
  LanguageModel::State lm;  // the language model's state after the node's words
};

// What everything kept from call to call was built from: the stamps of the tables and the
// fuzzy switches. Whatever changes, the kept lattices, spans and seams are forgotten.
// What everything kept from call to call was built from: the stamps of the tables and the
// fuzzy switches. Whatever changes, the kept lattices, spans and seams are forgotten.
struct Sources {
  uint64_t system = 0;
  uint64_t pairs = 0;
  uint64_t wordPairs = 0;
  uint64_t model = 0;
  FuzzyOptions fuzzy{};

  static Sources of(const Dictionary& dict, const FuzzyOptions& fuzzy) {
    return {dict.systemItems.stamp(), dict.pairFreqs.stamp(), dict.wordPairs.stamp(),
            dict.languageModel.stamp(), fuzzy};
  }
  bool operator==(const Sources& o) const {
    return system == o.system && pairs == o.pairs && wordPairs == o.wordPairs && model == o.model &&
           fuzzy.flatRising == o.fuzzy.flatRising && fuzzy.nasal == o.fuzzy.nasal;
  }
};

// An edge searched from a position, with its score and end kept beside it: an edge of a
// rebuilt span must not be read, but these still place it in the order of the list.
struct KeptEdge {
  const Edge* edge;
  float logp;
  size_t to;
};

// The order of a start's edge list: higher score first, equal scores by shorter span, then
// in the span's own order (which is the order of the edges' addresses).
inline bool keptBefore(const KeptEdge& a, const KeptEdge& b) {
  if (a.logp != b.logp) return a.logp > b.logp;
  if (a.to != b.to) return a.to < b.to;
  return std::less<const Edge*>()(a.edge, b.edge);
}

}  // namespace kavri::convert
