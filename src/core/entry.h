// The records every part of the conversion core exchanges: a dictionary word and
// a candidate (a word plus its ranking and display flags).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavri {

// Entry types.
inline constexpr uint8_t kTypeWord = 1;     // ordinary system word
inline constexpr uint8_t kTypeName = 2;     // imported person/organisation name
inline constexpr uint8_t kTypeLearned = 3;  // learned from the user's choices
inline constexpr uint8_t kTypeDomain = 4;   // domain word (feeds domain character frequencies)

struct Entry {
  std::string word;
  std::string pinyin;  // syllables separated by single spaces
  uint32_t freq = 0;
  uint8_t type = kTypeWord;
  int64_t lastUsed = 0;  // seconds since 1970, 0 = never
  uint8_t cat = 0;       // name category: 0 person, 1 organisation, 2 unclassified
};

struct Candidate : Entry {
  float score = 0;
  std::vector<uint16_t> sylEnds;  // sentence candidates: running syllable totals per word
  bool learned = false;           // shown in the learned colour
  bool noLearn = false;           // commit as plain text (the date candidate)
};

}  // namespace kavri
