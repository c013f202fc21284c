// A match of the word list before its selection, and the candidate it becomes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/dict.h"

namespace kavri::convert {

// A match before selection: the entry and its score. Thousands of these are ranked per key
// press and only the kept ones become Candidates, so the words are not copied before then.
// How far a hit reads: part of the typed letters, all of them, or on beyond them.
enum class Reach : uint8_t { kPart, kWhole, kBeyond };

struct Hit {
  WordView entry;
  float score;
  Reach reach = Reach::kPart;
  bool single = false;  // isSingleChar of the word, which each step asks
};

inline Candidate candidateOf(const Entry& e, float score) {
  Candidate c;
  static_cast<Entry&>(c) = e;
  c.score = score;
  return c;
}

// candidateOf for a view, written over a default one: the callers make the whole list at
// once, which costs less than adding candidates one by one. Appending to the new empty
// strings costs about half of assigning them: a list of thousands is built on every key.
inline void fillCandidate(Candidate& c, const WordView& e, float score) {
  c.word.append(e.word.data(), e.word.size());
  c.pinyin.append(e.pinyin.data(), e.pinyin.size());
  c.freq = e.freq;
  c.type = e.type;
  c.lastUsed = e.lastUsed;
  c.cat = e.cat;
  c.score = score;
}

// A learned entry of this many syllables or more is a sentence the user typed once, not a
// word: as a completion it is offered only once the typed letters are most of it, or every
// short input it begins with (women) would list whole sentences after its first word.
inline constexpr size_t kLearnedSentenceSyllables = 5;

}  // namespace kavri::convert
