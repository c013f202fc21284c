#include "core/dict.h"

namespace kavri {

std::unordered_map<std::string, uint32_t> g_bigram;

bool Dictionary::loadSystem(const std::string&) {
  return false;
}
void Dictionary::loadTsv(const std::string&, std::vector<Item>&, const FuzzyOptions&, bool) {}
std::string Dictionary::keyOf(const std::string&, const FuzzyOptions&) {
  return {};
}
void Dictionary::matchExactKey(const std::string&, std::vector<Candidate>&, bool) const {}
void Dictionary::buildSylFreq() {}
void Dictionary::buildDomainCharFreq(const std::vector<Entry>&) {}
float Dictionary::sylCost(const std::string&) const {
  return 0;
}
uint32_t fusedCharFreq(const std::unordered_map<std::string, uint32_t>&, const std::string&,
                       uint32_t freq) {
  return freq;
}
float typeWeight(uint8_t) {
  return 1;
}
float recencyFactor(int64_t, int64_t) {
  return 1;
}
float entryScore(const std::unordered_map<std::string, uint32_t>&, const Entry&, float, int64_t) {
  return 0;
}

}  // namespace kavri
