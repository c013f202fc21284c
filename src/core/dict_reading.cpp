// Character reading tables and the pinyin annotation of names.
// Implemented with the sentence work.
#include "core/dict.h"

namespace kavri {

bool Dictionary::loadCharPinyin(const std::string&) {
  return false;
}
bool Dictionary::loadCharPosPinyin(const std::string&) {
  return false;
}
bool Dictionary::loadCharPairPinyin(const std::string&) {
  return false;
}
bool Dictionary::loadProperPinyin(const std::string&) {
  return false;
}

std::string Dictionary::nameToPinyin(const std::string&, bool, std::string* err) const {
  if (err) err->clear();
  return {};
}

uint32_t Dictionary::posFreq(const std::string&, int, const std::string&) const {
  return 0;
}

uint32_t Dictionary::pairFreq(const std::string&, char, const std::string&,
                              const std::string&) const {
  return 0;
}

float Dictionary::pairProb(const std::string&, char, const std::string&, const std::string&,
                           const std::vector<std::string>&, float* sumOut) const {
  if (sumOut) *sumOut = 0;
  return -1;
}

}  // namespace kavri
