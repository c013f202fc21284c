#include "core/convert/word_match.h"

#include <algorithm>
#include <string_view>

#include "core/convert/key_range.h"
#include "core/dict_weights.h"

namespace kavri::convert {

namespace {

using Item = Dictionary::Item;

// The factors of the matchers. A name nobody has chosen yet, read on beyond the typed letters,
// is most likely not meant.
constexpr float kUnusedNameCompletion = 0.35f;
// A learned word or name of several characters while one syllable is typed: single
// characters are what one syllable usually asks for.
constexpr float kOwnWordForOneSyllable = 0.4f;
// A completion scores by how much of its key was typed: kCompletionBase plus
// kCompletionPerTyped times the typed share.
constexpr float kCompletionPerTyped = 0.5f;
constexpr float kCompletionBase = 0.7f;
// A completion whose key the typed letters reach entirely.
constexpr float kCompletionWhole = 1.25f;
// A prefix match covers a share r of the key and scores kCoverageBase + kCoverageSquare * r².
constexpr float kCoverageSquare = 0.85f;
constexpr float kCoverageBase = 0.15f;
// A word of several characters that reads the whole key.
constexpr float kWholeKeyWord = 1.35f;
// The first-letter matcher: a single character whose key is exactly the typed letters.
constexpr float kExactShortKey = 1.8f;
// How much a learned character or name gains per choice, up to kUserBoost / 2 at most.
constexpr float kUserBoost = 0.5f;
constexpr float kUserBoostHalfway = 3.0f;

// True when the normalized syllables of orig and syls agree as far as the shorter goes: a word
// may read the fixed syllables' start (ni of ni'hao) or read on beyond them, never across
// them differently. Asked of every row a key
// with apostrophes reaches, thousands for a short one: each piece is normalized on the stack.
bool origAlignsForced(std::string_view orig, const std::vector<std::string>& syls,
                      const FuzzyOptions& fuzzy) {
  constexpr size_t kLongest = 16;  // no syllable comes near it
  char buf[kLongest];
  size_t matched = 0;
  for (size_t at = 0; at <= orig.size();) {
    size_t space = std::min(orig.find(' ', at), orig.size());
    std::string_view piece = orig.substr(at, space - at);
    at = space + 1;
    if (piece.empty()) continue;
    if (matched == syls.size()) return true;
    std::string normalized;
    std::string_view n;
    if (piece.size() <= kLongest) {
      n = std::string_view(buf, normalizeTo(buf, piece, fuzzy));
    } else {
      normalized = normalizeSyllable(std::string(piece), fuzzy);
      n = normalized;
    }
    if (n != syls[matched]) return false;
    ++matched;
  }
  return matched > 0;
}

// Length of the entry's key as the user spells it, and whether it agrees with the spelled
// query: equal to it (whole) or beginning with it (completion).
struct Spelling {
  bool agrees = true;
  size_t keyLen = 0;
};

Spelling ownSpelling(const MatchContext& m, std::string_view pinyin, std::string_view spelled,
                     bool whole) {
  std::string own = Dictionary::keyOf(pinyin, m.fuzzy);
  bool agrees = whole ? own == spelled : own.starts_with(spelled);
  return {agrees, own.size()};
}

// The matchers ask both of every row; with both switches on and no fixed syllables, as
// nearly always, each is one test and left in place.
inline Spelling spellingOf(const MatchContext& m, std::string_view key, std::string_view pinyin,
                           std::string_view spelled, bool whole) {
  if (!m.unfolded) return {true, key.size()};
  return ownSpelling(m, pinyin, spelled, whole);
}

bool alignsForced(const MatchContext& m, const WordView& e) {
  return origAlignsForced(e.pinyin, m.forcedSyls, m.fuzzy);
}

inline bool passesForced(const MatchContext& m, const WordView& e) {
  return !m.forced || alignsForced(m, e);
}

// A learned word that needs an apostrophe is its own only for input that has one: choosing
// 西安 for xi'an must not make xian give 西安. (With apostrophes, passesForced checks that the
// typed boundaries agree with its syllables.)
inline bool boundaryUnmet(const MatchContext& m, const WordView& e) {
  return e.type == kTypeLearned && !m.forced && needsApostrophe(m.syllables, e.pinyin);
}

// Calls f(i) for the rows in [begin, end) whose word has at most SystemWords::kShortWord
// bytes, in order; the other rows may be passed too. The system list walks its index of
// them, the short user list every row.
template <typename F>
void forShortRows(const std::vector<Item>&, size_t begin, size_t end, F f) {
  for (size_t i = begin; i < end; ++i) f(i);
}
template <typename F>
void forShortRows(const SystemWords& items, size_t begin, size_t end, F f) {
  const std::vector<uint32_t>& rows = items.shortRows();
  for (auto it = std::lower_bound(rows.begin(), rows.end(), begin); it != rows.end() && *it < end;
       ++it)
    f(*it);
}

// Whether pinyin, its spaces left out, begins with letters.
bool beginsWithoutSpaces(std::string_view pinyin, std::string_view letters) {
  if (pinyin.size() < letters.size()) return false;
  size_t j = 0;
  for (char c : pinyin) {
    if (j == letters.size()) return true;
    if (c == ' ') continue;
    if (letters[j] != c) return false;
    ++j;
  }
  return j == letters.size();
}

// Inputs under 3 letters keep single characters only; longer words are not even built.
// (With fixed syllables they still count for the retry rule, so they are built then.)
bool droppedAsShort(const MatchContext& m, const WordView& e) {
  return m.typedLen < 3 && !m.forced && e.word.size() > 3;
}

// After one letter a single character's score is its adjusted frequency alone, set once
// all hits are in: the matchers leave it.
bool scoredLater(const MatchContext& m, bool single) {
  return m.typedLen == 1 && single;
}

bool sentenceNotYetMostlyTyped(const MatchContext& m, const WordView& e, size_t keyLen) {
  if (e.type != kTypeLearned || 2 * m.typedLen > keyLen) return false;
  size_t syllables = static_cast<size_t>(std::count(e.pinyin.begin(), e.pinyin.end(), ' ')) + 1;
  return syllables >= kLearnedSentenceSyllables;
}

template <typename List>
void completionMatcher(const MatchContext& m, const LookupKey& q, const List& items, float w,
                       std::vector<Hit>& out) {
  auto visit = [&](size_t i) {
    WordView e = wordAt(items, i);
    if (droppedAsShort(m, e) || !passesForced(m, e) || boundaryUnmet(m, e)) return;
    Spelling sp = spellingOf(m, keyAt(items, i), e.pinyin, q.spelled.key, false);
    if (!sp.agrees || sentenceNotYetMostlyTyped(m, e, sp.keyLen)) return;
    bool single = isSingleChar(e.word);
    if (scoredLater(m, single)) {
      out.push_back(Hit{e, 0, Reach::kPart, true});
      return;
    }
    float s = entryScore(m.domain, e, single, w, m.now);
    bool multi = !single && m.singleSyllable;
    size_t g = sp.keyLen;
    if (m.typedLen < g) {
      if (e.type == kTypeName) {
        if (e.lastUsed <= 0) s *= kUnusedNameCompletion;
        if (multi) s *= kOwnWordForOneSyllable;
      } else if (multi && e.type == kTypeLearned) {
        s *= kOwnWordForOneSyllable;
      }
      s *= static_cast<float>(m.typedLen) * kCompletionPerTyped / static_cast<float>(g) +
           kCompletionBase;
    } else {
      if (multi && (e.type == kTypeName || e.type == kTypeLearned)) s *= kOwnWordForOneSyllable;
      s *= kCompletionWhole;
    }
    if (!beginsWithoutSpaces(e.pinyin, q.typed.key)) s *= kFoldedMatchFactor;
    size_t keyLen = keyAt(items, i).size();
    out.push_back(Hit{e, s, keyLen > q.folded.key.size() ? Reach::kBeyond : Reach::kWhole, single});
  };
  size_t begin = firstWithKey(items, q.folded.key);
  size_t end = endOfPrefix(items, q.folded.key);
  if (m.typedLen < 3 && !m.forced) {
    forShortRows(items, begin, end, visit);  // the longer words would be dropped
  } else {
    // Nearly every row becomes a hit: room for them all at once, not in doublings (and still
    // doubling at least, for the many keys of a long input).
    size_t room = out.size() + (end - begin);
    if (room > out.capacity()) out.reserve(std::max(room, 2 * out.capacity()));
    for (size_t i = begin; i < end; ++i) visit(i);
  }
}

template <typename List>
void syllablePrefixMatcher(const MatchContext& m, const LookupKey& q, const List& items, float w,
                           std::vector<Hit>& out) {
  const std::string& key = q.folded.key;
  float whole = static_cast<float>(key.size());
  for (size_t i = 0; i < q.folded.ends.size(); ++i) {
    size_t a = q.folded.ends[i];
    if (a < 2) continue;
    std::string_view p = std::string_view(key).substr(0, a);
    std::string_view spelledPrefix = std::string_view(q.spelled.key).substr(0, q.spelled.ends[i]);
    std::string_view typedPrefix = std::string_view(q.typed.key).substr(0, q.typed.ends[i]);
    size_t begin = firstWithKey(items, p);
    for (size_t j = begin, end = endOfKey(items, begin, p); j < end; ++j) {
      WordView e = wordAt(items, j);
      if (droppedAsShort(m, e) || !passesForced(m, e) || boundaryUnmet(m, e)) continue;
      Spelling sp = spellingOf(m, keyAt(items, j), e.pinyin, spelledPrefix, true);
      if (!sp.agrees) continue;
      bool single = isSingleChar(e.word);
      float s = entryScore(m.domain, e, single, w, m.now);
      if (m.typedLen < sp.keyLen && e.type == kTypeName && e.lastUsed <= 0)
        s *= kUnusedNameCompletion;
      float ratio = static_cast<float>(a) / whole;
      float f = ratio * ratio * kCoverageSquare + kCoverageBase;
      float t = f * s;
      bool multi = !single;
      if (m.singleSyllable) {
        if (multi) {
          if (e.type == kTypeName || e.type == kTypeLearned) t = f * s * kOwnWordForOneSyllable;
          if (a == key.size()) t *= kWholeKeyWord;
        }
      } else if (multi && a == key.size()) {
        t *= kWholeKeyWord;
      }
      if (!spellsWithoutSpaces(e.pinyin, typedPrefix)) t *= kFoldedMatchFactor;
      out.push_back(Hit{e, t, a == key.size() ? Reach::kWhole : Reach::kPart, single});
    }
  }
}

// Single characters whose key starts with the first typed letter (inputs under 3 letters).
template <typename List>
void firstLetterMatcher(const MatchContext& m, const std::string& lowered, const List& items,
                        std::vector<Hit>& out) {
  std::string first = lowered.substr(0, 1);
  forShortRows(items, firstWithKey(items, first), endOfPrefix(items, first), [&](size_t i) {
    WordView e = wordAt(items, i);
    if (!isSingleChar(e.word) || e.pinyin.find(' ') != std::string_view::npos) return;
    if (scoredLater(m, true)) {
      out.push_back(Hit{e, 0, Reach::kPart, true});
      return;
    }
    float s = freqLog(fusedCharFreq(m.domain, e.word, e.freq));
    if (e.type == kTypeName || e.type == kTypeLearned)
      s *= 1.0f + static_cast<float>(e.freq) * kUserBoost /
                      (static_cast<float>(e.freq) + kUserBoostHalfway);
    s *= charRecencyFactor(e.lastUsed, m.now);
    bool exactKey =
        m.unfolded ? Dictionary::keyOf(e.pinyin, m.fuzzy) == lowered : keyAt(items, i) == lowered;
    if (exactKey) s *= kExactShortKey;
    if (exactKey && e.pinyin != lowered) s *= kFoldedMatchFactor;
    out.push_back(Hit{e, s, Reach::kPart, true});
  });
}

}  // namespace

// Whether some syllable of the inventory normalizes to n. Normalization only drops the h
// of zh, ch, sh and the g of ang, eng, ing and turns lue into lve, so the few spellings
// that could give n are tried. A fixed piece no syllable gives (the half-typed zh of 'zh)
// aligns with no entry.
bool someSyllableGives(const SyllableSet& syllables, const std::string& n,
                       const FuzzyOptions& fuzzy) {
  if (n.empty()) return false;
  std::vector<std::string> spellings{n};
  if (n[0] == 'z' || n[0] == 'c' || n[0] == 's')
    spellings.push_back(n.substr(0, 1) + "h" + n.substr(1));
  if (n.ends_with("an") || n.ends_with("en") || n.ends_with("in"))
    for (size_t i = 0, k = spellings.size(); i < k; ++i) spellings.push_back(spellings[i] + "g");
  for (const auto& [written, stored] : kUeSpellings)
    if (n == stored) spellings.emplace_back(written);
  return std::any_of(spellings.begin(), spellings.end(), [&](const std::string& s) {
    return syllables.contains(s) && normalizeSyllable(s, fuzzy) == n;
  });
}

void matchKey(const MatchContext& m, const LookupKey& q, const Dictionary& dict,
              std::vector<Hit>& out) {
  syllablePrefixMatcher(m, q, dict.userItems, kUserListWeight, out);
  completionMatcher(m, q, dict.userItems, kUserListWeight, out);
  syllablePrefixMatcher(m, q, dict.systemItems, kSystemListWeight, out);
  completionMatcher(m, q, dict.systemItems, kSystemListWeight, out);
}

void matchFirstLetter(const MatchContext& m, const std::string& lowered, const Dictionary& dict,
                      std::vector<Hit>& out) {
  firstLetterMatcher(m, lowered, dict.userItems, out);
  firstLetterMatcher(m, lowered, dict.systemItems, out);
}

}  // namespace kavri::convert
