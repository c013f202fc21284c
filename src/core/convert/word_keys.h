// The query keys of the typed letters: each in the folded form that stored keys have, in the
// user's own form and as typed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/convert/syllable_graph.h"
#include "core/dict.h"

namespace kavri::convert {

// Inputs up to this many letters rank the keys of their splits (rankedKeys).
inline constexpr size_t kRankedInputMax = 12;

// One query key in the folded form that matches stored keys, in the user's form, and as
// typed (the letters themselves, with the syllable ends of the same segmentation).
struct LookupKey {
  QueryKey folded;
  QueryKey spelled;
  QueryKey typed;
};

// The key of one segmentation.
LookupKey keysOf(const Segmentation& seg, const FuzzyOptions& fuzzy);

// The keys of the graph's splits in their order, each once (its first 64 splits), or of its
// greedy reading when it has none: a half-typed rest keeps its letters so that completion
// still finds it.
std::vector<LookupKey> spellingKeys(const SyllableGraph& graph, const SyllableSet& syllables,
                                    const FuzzyOptions& fuzzy);

// The keys of the splits of a short input, best-scoring split first (its first 32 splits,
// each scored once by splitScore); empty when the input has no split.
std::vector<LookupKey> rankedKeys(const Dictionary& dict, const SyllableGraph& graph,
                                  const FuzzyOptions& fuzzy);

}  // namespace kavri::convert
