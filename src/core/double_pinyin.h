// Double pinyin: two keys a syllable, the first for its initial, the second for its final.
// Each scheme is a key chart held as data; reading a run of keys gives the syllables it
// spells, which the rest of the engine takes as full pinyin with fixed boundaries.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/pinyin.h"
#include "core/settings.h"

namespace kavri {

// How a scheme spells a syllable that has no initial (a, ai, er, ou, ...).
enum class ZeroInitial {
  // The key o, then the final's key: an = oj.
  oThenFinal,
  // The syllable's first letter, then its second letter for a two-letter syllable (ai = ai)
  // or the final's key otherwise (a = aa, ang = ah).
  firstLetterThenSecond,
  // The syllable's first letter, then the final's key always (ai = as, ou = op).
  firstLetterThenFinal,
};

// One written final and the key that types it. A key may stand for several finals that
// never follow the same initial; where they could (lo and luo), the one listed first wins.
struct FinalKey {
  std::string_view final;
  char key;
};

struct DoublePinyinScheme {
  char zh, ch, sh;  // the keys of the three two-letter initials; the others are their letter
  ZeroInitial zero;
  std::span<const FinalKey> finals;
};

// The chart of a double-pinyin scheme; nullptr for full pinyin.
const DoublePinyinScheme* doublePinyinScheme(PinyinScheme scheme);

// Whether the scheme types a final on the ; key (a key that otherwise types punctuation).
bool usesSemicolon(const DoublePinyinScheme& scheme);

// The two keys that spell a syllable in the scheme; empty when the scheme has no spelling
// for it (the interjections m, n, ng, hm, hng).
std::string spellSyllable(const DoublePinyinScheme& scheme, std::string_view syllable);

// The syllable two keys spell, among the syllables of the inventory; empty when none.
std::string readPair(const DoublePinyinScheme& scheme, const SyllableSet& syllables, char first,
                     char second);

// What a lone last key stands for: the initial it types (zh for the scheme's zh key), or
// the key's letter itself where it starts a syllable without an initial.
std::string halfTypedInitial(const DoublePinyinScheme& scheme, char key);

// One stretch of a key run: a syllable from a pair of keys, the initial of a lone last key,
// or two keys that spell nothing, kept as their letters so that nothing typed is lost.
struct KeyPiece {
  std::string pinyin;
  size_t keys = 0;        // how many keys it took: 2, or 1 for a lone last key
  bool syllable = false;  // a whole syllable the pair spells
};

// The pieces of a run of keys, read two at a time from its start.
std::vector<KeyPiece> readKeys(const DoublePinyinScheme& scheme, const SyllableSet& syllables,
                               std::string_view keys);

// The pieces' pinyin joined by sep: "'" for the composition (each piece a forced syllable
// boundary), " " for the pinyin row.
std::string joinPieces(const std::vector<KeyPiece>& pieces, char sep);

}  // namespace kavri
