#include "core/dict.h"

namespace kavri {

void Dictionary::loadAux(const std::string&) {}
void Dictionary::lookupByStroke(const std::string&, std::vector<Candidate>& out, size_t) const {
  out.clear();
}
char Dictionary::radicalInitialOf(const std::string&) const {
  return 0;
}
void Dictionary::buildInitialChars() {}

}  // namespace kavri
