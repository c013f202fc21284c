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
// fuzzy switches (四十 before 实施 for sishi, 人身 before 人生 for renshen): the best exact
// word stands above every folded twin, which keep their order below it. A word no counted
// text holds (臣工 for chengong) leads nothing.
void exactSpellingLeads(std::vector<Hit>& hits, std::string_view letters);

// When the letters split into syllables, a word reading on beyond them (王安石 for wanga, 鹿儿岛
// for lue) ranks below the words of several characters that read exactly them: below every
// one with a count of its own or chosen by the user that ranks above the single characters
// of the first syllable (人参 for renshen), and at least below the best one. A rarer whole
// word (上还 for shanghai) already stands among the characters, and would drag the
// completions (上海市) below them all.
void completionsAfterWholeWords(std::vector<Hit>& hits);

// One candidate per word, best first: all single characters and at most count longer words.
void rankAndSelect(const std::vector<Hit>& hits, bool singleSyllable, const std::string& lowered,
                   size_t count, const PairCounts& pairs, std::vector<Candidate>& out);

}  // namespace kavri::convert
