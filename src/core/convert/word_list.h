// The word list of a composition: the words its letters spell or begin, best first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/convert/syllable_graph.h"
#include "core/dict.h"

namespace kavri::convert {

// Dictionary::lookup with the time of the recency factors given: the words of the graph's
// letters under their best reading (best, graph.best(1)), at most count longer words.
void lookupWords(const Dictionary& dict, const SyllableGraph& graph, const Segmentations& best,
                 const FuzzyOptions& fuzzy, std::vector<Candidate>& out, size_t count, int64_t now);

}  // namespace kavri::convert
