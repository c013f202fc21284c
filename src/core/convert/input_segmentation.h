// Whether the pieces of a reading, or the letters of an input, are syllables they may be:
// the rule the segmentation and the word list share.
#pragma once

#include <string>

#include "core/dict.h"

namespace kavri::convert {

// Every piece of a reading is a syllable it may be.
bool readsAsSyllables(const SyllableSet& syllables, const Segmentation& seg);

// Whether an input without apostrophes splits into syllables it may be, all letters used.
bool splitsIntoSyllables(const SyllableSet& syllables, const std::string& input);

}  // namespace kavri::convert
