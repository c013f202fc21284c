#include "core/dict.h"

namespace kavri {

void Dictionary::lookup(const std::string&, const FuzzyOptions&, std::vector<Candidate>& out,
                        size_t) const {
  out.clear();
}
void Dictionary::lookupInitial(const std::string&, std::vector<Candidate>& out, size_t) const {
  out.clear();
}
Segmentations Dictionary::segmentForInput(const std::string&, int) const {
  return {};
}
float Dictionary::splitScore(const Segmentation&, const FuzzyOptions&) const {
  return -1e9f;
}
void Dictionary::rebuildInitialIndex() {}

}  // namespace kavri
