// Sentence decoding over a word lattice and constrained decoding for edit mode.
// Implemented with the sentence work.
#include "core/dict.h"

namespace kavri {

void Dictionary::decodeSentence(const std::string&, const FuzzyOptions&,
                                std::vector<Candidate>& out, size_t) const {
  out.clear();
}

float Dictionary::transitionBonus(const std::string&, const std::string&,
                                  const std::string&) const {
  return 0;
}

void Dictionary::decodeWithConstraint(const std::string&, const FuzzyOptions&, const std::string&,
                                      const std::string&, size_t, size_t,
                                      std::vector<Candidate>& out, size_t, const std::string&,
                                      size_t) const {
  out.clear();
}

}  // namespace kavri
