// The commonest slips of pinyin typing, read as what was meant: the letters corrected, and
// the candidates of the corrected letters placed behind every reading of what was typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/dict.h"

namespace kavri::convert {

// The letters as meant, or empty when no slip is found. Each block between apostrophes is
// corrected on its own, the apostrophes kept: swapped gn (jign), the long forms iou, uei,
// uen (jiou, guei, shuen), v for u after j q x y (qv); and, in a block that reads as no
// syllables, a doubled letter dropped or a dropped letter put back where only one such
// edit reads it all.
std::string correctedLetters(const SyllableSet& syllables, std::string_view input);

// Puts the corrected candidates that read all their letters behind the last candidate in
// list that reads all the typed letters (or at the front when none does), leaving out
// words already listed. typedKey / correctedKey: the folded keys of the two best readings
// (empty when a reading leaves letters unread).
void placeCorrected(std::vector<Candidate>& list, std::vector<Candidate> corrected,
                    const std::string& typedKey, const std::string& correctedKey);

// The candidates of the corrected letters in the order they would be shown for them (the
// sentences, the word list), with the folded key of their best reading.
struct CorrectedReading {
  std::vector<Candidate> candidates;
  std::string key;
};
CorrectedReading readCorrected(const Dictionary& dict, const std::string& letters,
                               const FuzzyOptions& fuzzy, int64_t now);

// The folded key of a reading whose pieces are all syllables, else empty.
std::string wholeReadingKey(const SyllableSet& syllables, const Segmentations& best);

}  // namespace kavri::convert
