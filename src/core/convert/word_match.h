// The matchers of the word list: the rows of the user's and the system list that a query key
// reaches, as hits with their scores.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/convert/word_hit.h"
#include "core/convert/word_keys.h"

namespace kavri::convert {

// What every matcher of one lookup shares.
struct MatchContext {
  const SyllableSet& syllables;
  const CharFreqs& domain;
  const FuzzyOptions& fuzzy;
  bool unfolded;  // a switch is off: matches must agree with the spelled form
  size_t typedLen;
  bool singleSyllable;
  bool forced;
  const std::vector<std::string>& forcedSyls;
  int64_t now;
};

// Whether some syllable of the inventory normalizes to n (a fixed piece no syllable gives
// aligns with no entry).
bool someSyllableGives(const SyllableSet& syllables, const std::string& n,
                       const FuzzyOptions& fuzzy);

// The hits of one key in both lists: its syllable prefixes and its completions, the user's
// list first.
void matchKey(const MatchContext& m, const LookupKey& q, const Dictionary& dict,
              std::vector<Hit>& out);

// Single characters whose key starts with the first typed letter (inputs under 3 letters),
// the user's list first.
void matchFirstLetter(const MatchContext& m, const std::string& lowered, const Dictionary& dict,
                      std::vector<Hit>& out);

}  // namespace kavri::convert
