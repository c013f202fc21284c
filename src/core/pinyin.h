// Pinyin syllables: the syllable inventory read from syllables.txt, fuzzy normalization, the
// lookup keys of split letters, and whether a reading needs an apostrophe to be typed. The
// conversion reads the readings of the typed letters from convert::SyllableGraph, built once
// per key; the enumeration of splits here serves needsApostrophe.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kavri {

// The fuzzy-pronunciation switches; both on by default.
struct FuzzyOptions {
  bool flatRising = true;  // zh, ch, sh read as z, c, s
  bool nasal = true;       // ang, eng, ing read as an, en, in
};

// The folding every stored dictionary key is built with.
inline constexpr FuzzyOptions kFoldAll{true, true};

inline bool foldsAll(const FuzzyOptions& f) {
  return f.flatRising && f.nasal;
}

// The syllable inventory read from syllables.txt: every piece the splitters accept.
class SyllableSet {
 public:
  // Adds the file's lines (line ends stripped, empty lines skipped); false when the file
  // does not open or the set is still empty afterwards.
  bool load(const std::string& path);
  bool contains(std::string_view s) const;
  bool empty() const { return set_.empty(); }

  // A piece of at most six letters as its code, built a letter at a time (packedWith of the
  // code so far, from 0), for contains without packing each piece anew.
  static bool packs(char c) { return c >= 'a' && c <= 'z'; }
  static uint32_t packedWith(uint32_t code, char c) {
    return code << 5 | static_cast<uint32_t>(c - 'a' + 1);
  }
  // contains of the piece whose code this is (not 0).
  bool containsPacked(uint32_t code) const;
  // The segmenters ask about every piece of every input on each key: a piece of one to six
  // lowercase letters, as all real syllables are, is packed into a number and looked up in
  // a small open-addressing table instead of being hashed as a string.
  static uint32_t packed(std::string_view s);  // 0 when s does not pack

 private:
  static constexpr size_t kPackedMax = 6;
  void rebuildPacked();

  std::unordered_set<std::string> set_;
  std::vector<uint32_t> packed_;  // power-of-two slots, 0 = empty
  bool allPacked_ = true;         // every member packs: a piece that does not is no member
};

// Zero-initial syllables: a piece that is one of these may be split further.
inline constexpr std::array<std::string_view, 12> kZero = {"a",  "ai", "an",  "ang", "ao", "e",
                                                           "ei", "en", "eng", "er",  "o",  "ou"};
// The written forms of lüe and nüe, syllables wherever their stored v forms are, and what
// normalization turns them into.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kUeSpellings = {
    {{"lue", "lve"}, {"nue", "nve"}}};
// The stored form of a syllable typed in a written form (lue for lve); others as they are.
inline std::string_view storedSpelling(std::string_view syl) {
  for (const auto& [written, stored] : kUeSpellings)
    if (syl == written) return stored;
  return syl;
}

// Interjections: accepted only in restricted positions of an input.
inline constexpr std::array<std::string_view, 7> kInterj = {"o", "ng", "m", "n", "hm", "hng", "e"};

bool isZeroInitial(const std::string& s);
bool isInterjectionalSyllable(const std::string& s);
std::string lowerAscii(const std::string& s);
std::string normalizeSyllable(const std::string& s, const FuzzyOptions& f);
// The form of a half-typed last piece (zho, chon) that finds the stored keys it begins: its
// initial folded as a syllable's is, its final left alone since it is not typed yet.
std::string normalizeHalfTyped(const std::string& piece, const FuzzyOptions& f);
// Writes the normalized form of s to d (room for s.size() bytes) and returns its length.
size_t normalizeTo(char* d, std::string_view s, const FuzzyOptions& f);
// normalizeSyllable appended to out, without temporary strings (for bulk key building).
void appendNormalized(std::string& out, std::string_view s, const FuzzyOptions& f);
std::vector<std::string> splitByApostrophe(const std::string& s);

using Segmentation = std::vector<std::string>;
using Segmentations = std::vector<Segmentation>;

// One lookup key from one segmentation: the fuzzy forms concatenated, with the key
// length after each syllable.
struct QueryKey {
  std::string key;
  std::vector<uint64_t> ends;
};

// Every split of letters already lowered (lowerAscii) into syllables they may be where they
// stand, at most maxCount, each given to visit as the end of each of its pieces.
void forEachSegmentation(const SyllableSet& syllables, const std::string& lowered, int maxCount,
                         const std::function<void(const std::vector<uint32_t>&)>& visit);
// Whether a reading (syllables separated by spaces) holds a syllable of a, e or o first that
// its letters, run together with the syllable before, would not give: xi an reads as xian,
// ming e as min ge, while fang an stays fang an. Such a word was typed with an apostrophe.
bool needsApostrophe(const SyllableSet& syllables, std::string_view pinyin);
// The same per syllable: bit k for an apostrophe needed before syllable k (of the first 64).
uint64_t apostrophesNeeded(const SyllableSet& syllables, std::string_view pinyin);

// QueryKey of one segmentation: the normalizeSyllable forms of its pieces.
QueryKey keyOfSegmentation(const Segmentation& seg, const FuzzyOptions& fuzzy);
// The same of a segmentation given as its pieces' ends in lowered letters (forEachSegmentation).
QueryKey keyOfPieces(std::string_view lowered, const std::vector<uint32_t>& ends,
                     const FuzzyOptions& fuzzy);

// Whether a pinyin text without its spaces equals the letters, without building that string.
// Inline: the word list and the decoder ask it of nearly every word they match.
inline bool spellsWithoutSpaces(std::string_view pinyin, std::string_view letters) {
  // Most pinyin asked about is a word's among many that begin like the letters: a shorter one
  // can never spell them, and is told without a walk.
  if (pinyin.size() < letters.size()) return false;
  size_t j = 0;
  for (char c : pinyin) {
    if (c == ' ') continue;
    if (j == letters.size() || letters[j] != c) return false;
    ++j;
  }
  return j == letters.size();
}

}  // namespace kavri
