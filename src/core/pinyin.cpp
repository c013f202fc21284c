#include "core/pinyin.h"

namespace kavri {

std::unordered_set<std::string> g_syllables;

bool loadSyllables(const std::string&) {
  return false;
}
bool isSyllable(const std::string& s) {
  return g_syllables.count(s) != 0;
}
bool isZeroInitial(const std::string&) {
  return false;
}
bool isInterjectionalSyllable(const std::string&) {
  return false;
}
std::string lowerAscii(const std::string& s) {
  return s;
}
std::string normalizeSyllable(const std::string& s, const FuzzyOptions&) {
  return s;
}
std::vector<std::string> splitByApostrophe(const std::string&) {
  return {};
}
Segmentations segmentAll(const std::string&, int) {
  return {};
}
Segmentations rankSplits(const std::string&, const SplitScore&, int) {
  return {};
}
Segmentations bestSegmentations(const std::string&, const SyllableScore&, int) {
  return {};
}
Segmentations segmentSyllables(const std::string&) {
  return {};
}
std::vector<QueryKey> queryKeys2(const std::string&, const FuzzyOptions&) {
  return {};
}
QueryKey keyOfSegmentation(const Segmentation&, const FuzzyOptions&) {
  return {};
}

}  // namespace kavri
