// The ranking of the word list's hits: the tiers moved below others, then one hit per word,
// ordered and selected into candidates.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/convert/word_hit.h"

namespace kavri::convert {

// A word spelled exactly as typed leads the words that read the letters only through the
// fuzzy switches (see the definition).
void exactSpellingLeads(std::vector<Hit>& hits, std::string_view letters);

// When the letters split into syllables, a word reading on beyond them ranks below the words
// of several characters that read exactly them (see the definition).
void completionsAfterWholeWords(std::vector<Hit>& hits);

// One candidate per word, best first: all single characters and at most count longer words.
void rankAndSelect(const std::vector<Hit>& hits, bool singleSyllable, const std::string& lowered,
                   size_t count, const PairCounts& pairs, std::vector<Candidate>& out);

}  // namespace kavri::convert
