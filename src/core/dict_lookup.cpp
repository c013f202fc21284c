// Word lookup and ranking: query keys from the typed letters, the matchers over the user
// and system lists, the ordering and selection of candidates, initial-letter lookup.
//
// Stored keys always fold both fuzzy switches. When the user turns a switch off, keys are
// still built folded so the stored ones are found, and each match is then checked against
// the typed letters in the user's own (unfolded) form: zh typed finds zh words only, and no
// word becomes unreachable.
#include "core/dict_lookup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "core/dict.h"
#include "core/dict_weights.h"

namespace kavri {

namespace {

using Item = Dictionary::Item;
using FreqMap = CharFreqs;

constexpr int kRankedSplits = 32;
constexpr size_t kRankedInputMax = 12;
constexpr int kQueryKeySegs = 64;
constexpr size_t kNamesInARow = 7;
// Readings searched for one that uses every letter as syllables, when the best does not.
constexpr int kCompleteReadings = 8;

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
// A word whose pinyin is the typed letters themselves.
constexpr float kExactLetters = 1.3f;
// splitScore: a single character proves a syllable less than a word does, a user word more,
// and each boundary costs, so fewer, longer pieces win.
constexpr float kSplitSingleChar = 0.55f;
constexpr float kSplitUserWord = 1.8f;
constexpr float kSplitBoundary = 0.9f;
constexpr float kSplitEmpty = -1e9f;
constexpr float kSplitUnknown = -1e8f;
// Initial-letter lookup: its single characters in index order from kInitialCharTop down, and
// a completion's share of typed initials weighted as kInitialBase + kInitialPerTyped * share.
constexpr float kInitialCharTop = 1000.0f;
constexpr float kInitialPerTyped = 0.5f;
constexpr float kInitialBase = 0.5f;

// One query key in the folded form that matches stored keys, in the user's form, and as
// typed (the letters themselves, with the syllable ends of the same segmentation).
struct LookupKey {
  QueryKey folded;
  QueryKey spelled;
  QueryKey typed;
};

// What every matcher of one lookup shares.
struct MatchContext {
  const SyllableSet& syllables;
  const FreqMap& domain;
  const FuzzyOptions& fuzzy;
  bool unfolded;  // a switch is off: matches must agree with the spelled form
  size_t typedLen;
  bool singleSyllable;
  bool forced;
  const std::vector<std::string>& forcedSyls;
  int64_t now;
};

// One past the last row whose key begins with prefix: the rows of a prefix are one stretch
// of the sorted list, so its end is found once instead of comparing every row.
template <typename List>
size_t endOfPrefix(const List& items, std::string_view prefix) {
  std::string next(prefix);
  while (!next.empty() && static_cast<unsigned char>(next.back()) == 0xFF) next.pop_back();
  if (next.empty()) return items.size();
  next.back() = static_cast<char>(static_cast<unsigned char>(next.back()) + 1);
  return firstWithKey(items, next);
}

// One past the last row from begin whose key is key. Most keys have a row or two, a syllable's
// own hundreds: after a few rows the end is searched for, as the first row not below key and a
// zero byte (every key above key is).
template <typename List>
size_t endOfKey(const List& items, size_t begin, std::string_view key) {
  constexpr size_t kWalked = 8;
  for (size_t i = begin; i < begin + kWalked; ++i)
    if (i == items.size() || keyAt(items, i) != key) return i;
  std::string after(key);
  after += '\0';
  return firstWithKey(items, after);
}

Candidate candidateOf(const Entry& e, float score) {
  Candidate c;
  static_cast<Entry&>(c) = e;
  c.score = score;
  return c;
}

// candidateOf for a view, written over a default one: the callers make the whole list at
// once, which costs less than adding candidates one by one. Appending to the new empty
// strings costs about half of assigning them: a list of thousands is built on every key.
void fillCandidate(Candidate& c, const WordView& e, float score) {
  c.word.append(e.word.data(), e.word.size());
  c.pinyin.append(e.pinyin.data(), e.pinyin.size());
  c.freq = e.freq;
  c.type = e.type;
  c.lastUsed = e.lastUsed;
  c.cat = e.cat;
  c.score = score;
}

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

// True when the normalized syllables of orig begin with syls. Asked of every row a key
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
  return matched == syls.size();
}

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

constexpr FuzzyOptions kFoldNone{false, false};

LookupKey keysOf(const Segmentation& seg, const FuzzyOptions& fuzzy) {
  QueryKey folded = keyOfSegmentation(seg, kFoldAll);
  QueryKey spelled = foldsAll(fuzzy) ? folded : keyOfSegmentation(seg, fuzzy);
  return {std::move(folded), std::move(spelled), keyOfSegmentation(seg, kFoldNone)};
}

// The key of a segmentation given as its pieces' ends, written over key (keyOfPieces without
// the ends, into a string that keeps its room).
void writeKeyOfPieces(std::string& key, std::string_view lowered, const std::vector<uint32_t>& ends,
                      const FuzzyOptions& fuzzy) {
  key.clear();
  uint32_t begin = 0;
  for (uint32_t end : ends) {
    appendNormalized(key, lowered.substr(begin, end - begin), fuzzy);
    begin = end;
  }
}

// queryKeys2 carrying the spelled and typed forms beside each folded key.
std::vector<LookupKey> spellingKeys(const SyllableSet& syllables, const std::string& input,
                                    const FuzzyOptions& fuzzy) {
  std::vector<LookupKey> out;
  // Long inputs enumerate up to kQueryKeySegs splits on every key, most of them repeating a
  // key already listed: each split's keys are written into these first, and only a new one
  // is built with its ends. The few keys listed are compared one by one.
  std::string folded;
  std::string spelled;
  std::string lowered = lowerAscii(input);
  bool all = foldsAll(fuzzy);
  forEachSegmentation(syllables, lowered, kQueryKeySegs, [&](const std::vector<uint32_t>& ends) {
    writeKeyOfPieces(folded, lowered, ends, kFoldAll);
    if (!all) writeKeyOfPieces(spelled, lowered, ends, fuzzy);
    const std::string& spelledKey = all ? folded : spelled;
    for (const LookupKey& k : out)
      if (k.folded.key == folded && k.spelled.key == spelledKey) return;
    LookupKey k;
    k.folded = keyOfPieces(lowered, ends, kFoldAll);
    k.spelled = all ? k.folded : keyOfPieces(lowered, ends, fuzzy);
    k.typed = keyOfPieces(lowered, ends, kFoldNone);
    out.push_back(std::move(k));
  });
  if (!out.empty()) return out;
  for (const Segmentation& seg : segmentSyllables(syllables, input)) {
    LookupKey k;
    for (const std::string& piece : seg) {
      bool syl = syllables.contains(piece);
      k.folded.key +=
          syl ? normalizeSyllable(piece, kFoldAll) : normalizeHalfTyped(piece, kFoldAll);
      k.folded.ends.push_back(k.folded.key.size());
      k.spelled.key += syl ? normalizeSyllable(piece, fuzzy) : normalizeHalfTyped(piece, fuzzy);
      k.spelled.ends.push_back(k.spelled.key.size());
      k.typed.key += piece;
      k.typed.ends.push_back(k.typed.key.size());
    }
    if (!k.folded.key.empty()) out.push_back(std::move(k));
  }
  return out;
}

// The keys of the splits of a short input, best-scoring split first (rankSplits with
// kRankedSplits, each split scored once); empty when the input has no split.
std::vector<LookupKey> rankedKeys(const Dictionary& dict, const std::string& input,
                                  const FuzzyOptions& fuzzy) {
  Segmentations segs = segmentAll(dict.syllables, input, kRankedSplits);
  std::vector<float> scores(segs.size());
  for (size_t i = 0; i < segs.size(); ++i) scores[i] = dict.splitScore(segs[i], fuzzy);
  std::vector<uint32_t> order(segs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return scores[a] > scores[b]; });
  // Nearly all splits give one key or two: the few listed are compared one by one, and the
  // typed form is built for a new key only.
  std::vector<LookupKey> out;
  bool all = foldsAll(fuzzy);
  for (uint32_t i : order) {
    QueryKey folded = keyOfSegmentation(segs[i], kFoldAll);
    QueryKey spelled = all ? QueryKey{} : keyOfSegmentation(segs[i], fuzzy);
    const std::string& spelledKey = all ? folded.key : spelled.key;
    auto same = [&](const LookupKey& o) {
      return o.folded.key == folded.key && o.spelled.key == spelledKey;
    };
    if (std::any_of(out.begin(), out.end(), same)) continue;
    if (all) spelled = folded;
    out.push_back({std::move(folded), std::move(spelled), keyOfSegmentation(segs[i], kFoldNone)});
  }
  return out;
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

// Whether a piece may stand as a syllable at index i of n pieces: interjections only as the
// whole input, a, e and o also inside it (the segmentation's own rule).
bool acceptablePiece(const SyllableSet& syllables, const std::string& p, size_t i, size_t n) {
  if (!syllables.contains(p)) return false;
  if (!isInterjectionalSyllable(p)) return true;
  if (n == 1) return true;
  return p.size() == 1 && (p[0] == 'a' || p[0] == 'e' || p[0] == 'o') && i > 0 && i + 1 < n;
}

// Every piece of a reading is a syllable it may be.
bool readsAsSyllables(const SyllableSet& syllables, const Segmentation& seg) {
  for (size_t i = 0; i < seg.size(); ++i)
    if (!acceptablePiece(syllables, seg[i], i, seg.size())) return false;
  return !seg.empty();
}

// Whether an input without apostrophes splits into syllables it may be, all letters used.
bool splitsIntoSyllables(const SyllableSet& syllables, const std::string& input) {
  std::string s = lowerAscii(input);
  size_t n = s.size();
  if (n == 0 || s.find('\'') != std::string::npos) return false;
  std::vector<char> reach(n + 1, 0);
  reach[0] = 1;
  for (size_t i = 0; i < n; ++i) {
    if (!reach[i]) continue;
    for (size_t len = 1; len <= 6 && i + len <= n; ++len) {
      std::string p = s.substr(i, len);
      if (!syllables.contains(p)) continue;
      // Interjections stand only as the whole input; a, e, o also inside it.
      bool ok = !isInterjectionalSyllable(p) || (i == 0 && len == n) ||
                (len == 1 && (p[0] == 'a' || p[0] == 'e' || p[0] == 'o') && i > 0 && i + 1 < n);
      if (ok) reach[i + len] = 1;
    }
  }
  return reach[n] != 0;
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

// A learned entry of this many syllables or more is a sentence the user typed once, not a
// word: as a completion it is offered only once the typed letters are most of it, or every
// short input it begins with (women) would list whole sentences after its first word.
constexpr size_t kLearnedSentenceSyllables = 5;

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

// The distinct words among the hits. Each keeps its first hit of the highest score: of equal
// hits (another reading, a user copy) the one found first stands for the word.
struct WordGroup {
  uint32_t best;
  bool single;
};

// A word's first eight bytes as one number that orders as they do (zero padded). Every hit
// needs one: a single character's three bytes and any longer word's eight are read whole.
uint64_t headOf(std::string_view w) {
  auto byte = [&](size_t k) { return static_cast<uint64_t>(static_cast<unsigned char>(w[k])); };
  if (w.size() >= 8) {
    uint64_t head = 0;
    for (size_t k = 0; k < 8; ++k) head = head << 8 | byte(k);
    return head;
  }
  if (w.size() == 3) return byte(0) << 56 | byte(1) << 48 | byte(2) << 40;
  uint64_t head = 0;
  for (size_t k = 0; k < w.size(); ++k) head |= byte(k) << (56 - 8 * k);
  return head;
}

struct WordGroups {
  std::vector<WordGroup> groups;
  std::vector<uint32_t> groupOf;  // per hit
  std::vector<uint64_t> heads;    // per hit: headOf its word

  explicit WordGroups(const std::vector<Hit>& hits) : groupOf(hits.size()), heads(hits.size()) {
    int bits = 4;
    while ((size_t{1} << bits) < hits.size() * 2) ++bits;
    size_t slots = size_t{1} << bits;
    std::vector<uint32_t> table(slots, UINT32_MAX);  // group ids, open addressing
    groups.reserve(hits.size());
    for (size_t i = 0; i < hits.size(); ++i) {
      const Hit& h = hits[i];
      std::string_view w = h.entry.word;
      uint64_t head = heads[i] = headOf(w);
      // A word of at most eight bytes is all in its head: equal heads and sizes are one word.
      auto sameWord = [&](uint32_t g) {
        uint32_t b = groups[g].best;
        if (heads[b] != head) return false;
        std::string_view v = hits[b].entry.word;
        return v.size() == w.size() && (w.size() <= 8 || v == w);
      };
      // Multiplicative hashing: the top bits of the product depend on every bit of the key.
      uint64_t hash = (head ^ w.size()) * 0x9E3779B97F4A7C15ull;
      size_t slot = static_cast<size_t>(hash >> (64 - bits));
      while (table[slot] != UINT32_MAX && !sameWord(table[slot])) slot = (slot + 1) & (slots - 1);
      if (table[slot] == UINT32_MAX) {
        table[slot] = static_cast<uint32_t>(groups.size());
        groups.push_back({static_cast<uint32_t>(i), h.single});
      } else {
        WordGroup& g = groups[table[slot]];
        if (h.score > hits[g.best].score) g.best = static_cast<uint32_t>(i);
      }
      groupOf[i] = table[slot];
    }
  }
  bool single(uint32_t hit) const { return groups[groupOf[hit]].single; }
};

// The ranking order: with the one-syllable rule single characters first, then by score,
// shorter words first, then by the word's bytes. All but bytes after the eighth are packed
// into two numbers that compare as those fields do.
struct RankKey {
  uint64_t high;  // single-character rank bit, score, word size
  uint64_t head;  // the word's first eight bytes, zero padded
  uint32_t hit;
};

// A float's bits as a number of the same order (-0 and +0 made equal).
uint32_t orderedBits(float f) {
  if (f == 0) f = 0;
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return (b & 0x80000000u) ? ~b : b | 0x80000000u;
}

RankKey rankKeyOf(const std::vector<Hit>& hits, const WordGroups& groups, uint32_t i,
                  bool singleFirst) {
  uint64_t later = singleFirst && !groups.single(i) ? 1 : 0;
  uint64_t score = ~orderedBits(hits[i].score);  // higher scores first
  uint64_t size = std::min<uint64_t>(hits[i].entry.word.size(), 0x7FFFFFFF);
  return {(later << 63) | (score << 31) | size, groups.heads[i], i};
}

struct RanksBefore {
  const std::vector<Hit>& hits;
  bool operator()(const RankKey& a, const RankKey& b) const {
    if (a.high != b.high) return a.high < b.high;
    if (a.head != b.head) return a.head < b.head;
    std::string_view x = hits[a.hit].entry.word;
    std::string_view y = hits[b.hit].entry.word;
    return x.size() > 8 && x.substr(8) < y.substr(8);
  }
};

// Sorts keys by before, a strict total order, so that the outcome is the one of any sort. The
// single characters mostly come in order already: each reading's system rows come by freq,
// which their scores follow unless a domain or a date lifts one. The ordered runs they come
// in are merged, instead of sorting a thousand keys from scratch.
void sortByRuns(std::vector<RankKey>& keys, const RanksBefore& before) {
  std::vector<size_t> runEnds;
  for (size_t i = 1; i <= keys.size(); ++i)
    if (i == keys.size() || before(keys[i], keys[i - 1])) runEnds.push_back(i);
  if (runEnds.size() <= 1) return;
  std::vector<RankKey> merged(keys.size());
  while (runEnds.size() > 1) {
    size_t begin = 0;
    size_t pairs = 0;
    for (size_t r = 0; r < runEnds.size(); r += 2) {
      size_t mid = runEnds[r];
      size_t end = r + 1 < runEnds.size() ? runEnds[r + 1] : mid;
      auto at = [&](size_t i) { return keys.begin() + static_cast<std::ptrdiff_t>(i); };
      std::merge(at(begin), at(mid), at(mid), at(end),
                 merged.begin() + static_cast<std::ptrdiff_t>(begin), before);
      runEnds[pairs++] = end;
      begin = end;
    }
    runEnds.resize(pairs);
    keys.swap(merged);
  }
}

// The one-syllable rule's exception: the best word spelling the whole input goes to the very
// front when it beats every single character. Its reading is kept: the first best hit of
// that word and reading stands first.
struct Promotion {
  bool active = false;
  uint32_t hit = 0;
};

Promotion promotionOf(const std::vector<Hit>& hits, const WordGroups& groups, bool singleSyllable,
                      const std::string& lowered) {
  Promotion p;
  if (!singleSyllable) return p;
  float maxSingle = 0;
  const Hit* best = nullptr;
  for (size_t i = 0; i < hits.size(); ++i) {
    const Hit& c = hits[i];
    if (groups.single(static_cast<uint32_t>(i))) {
      maxSingle = std::max(maxSingle, c.score);
    } else if ((!best || c.score > best->score) && spellsWithoutSpaces(c.entry.pinyin, lowered)) {
      best = &c;
    }
  }
  if (!best || best->score <= 0 || maxSingle <= 0 || maxSingle >= best->score) return p;
  p.active = true;
  p.hit = static_cast<uint32_t>(best - hits.data());
  for (size_t i = 0; i < hits.size(); ++i) {
    const WordView& e = hits[i].entry;
    if (e.word != best->entry.word || e.pinyin != best->entry.pinyin) continue;
    if (hits[i].score > hits[p.hit].score) p.hit = static_cast<uint32_t>(i);
  }
  return p;
}

// Keeps the first of each word, at most count longer words, at most 7 names in a row.
class Selection {
 public:
  Selection(const std::vector<Hit>& hits, const WordGroups& groups, size_t count)
      : hits_(hits), groups_(groups), count_(count), met_(groups.groups.size()) {
    kept.reserve(groups.groups.size());
  }

  void offer(uint32_t i) {
    uint32_t g = groups_.groupOf[i];
    if (met_[g]) return;
    met_[g] = 1;
    if (groups_.groups[g].single) {
      kept.push_back(i);
      if (next_ < deferred_.size()) flushDeferred(kNamesInARow);
      run_ = 0;
      return;
    }
    if (taken >= count_) return;
    if (hits_[i].entry.type != kTypeName) {
      kept.push_back(i);
      ++taken;
      flushDeferred(kNamesInARow);
      run_ = 0;
    } else if (run_ < kNamesInARow) {
      kept.push_back(i);
      ++taken;
      ++run_;
    } else {
      deferred_.push_back(i);
    }
  }
  // Offers the single characters from the given one on, once no longer word follows them:
  // all are kept in order, and only while names wait does each let some of them through.
  void offerRest(const std::vector<RankKey>& singles, size_t from) {
    for (; from < singles.size() && next_ < deferred_.size(); ++from) offer(singles[from].hit);
    for (; from < singles.size(); ++from) kept.push_back(singles[from].hit);
  }
  void finish() { flushDeferred(deferred_.size()); }

  std::vector<uint32_t> kept;
  size_t taken = 0;  // longer words kept

 private:
  void flushDeferred(size_t max) {
    for (size_t n = 0; n < max && next_ < deferred_.size() && taken < count_; ++n) {
      kept.push_back(deferred_[next_++]);
      ++taken;
    }
  }

  const std::vector<Hit>& hits_;
  const WordGroups& groups_;
  size_t count_;
  std::vector<char> met_;
  std::vector<uint32_t> deferred_;
  size_t next_ = 0;
  size_t run_ = 0;
};

// The selection from one hit per word: all single characters are kept, so they are all
// ranked, but of the longer words only as many as the selection reaches.
std::vector<uint32_t> keptByWords(const std::vector<Hit>& hits, const WordGroups& groups,
                                  const Promotion& promotion, bool singleSyllable, size_t count) {
  uint32_t promotedGroup = promotion.active ? groups.groupOf[promotion.hit] : UINT32_MAX;
  size_t singleCount = 0;
  for (const WordGroup& wg : groups.groups) singleCount += wg.single ? 1 : 0;
  std::vector<RankKey> singles;
  std::vector<RankKey> multis;
  singles.reserve(singleCount);
  multis.reserve(groups.groups.size() - singleCount);
  for (uint32_t g = 0; g < groups.groups.size(); ++g) {
    const WordGroup& wg = groups.groups[g];
    if (g == promotedGroup) continue;
    (wg.single ? singles : multis).push_back(rankKeyOf(hits, groups, wg.best, singleSyllable));
  }
  RanksBefore before{hits};
  sortByRuns(singles, before);
  size_t ranked = std::min(multis.size(), count + 2 * kNamesInARow);
  for (;;) {
    if (ranked == multis.size()) {
      std::sort(multis.begin(), multis.end(), before);
    } else {
      std::partial_sort(multis.begin(), multis.begin() + static_cast<long>(ranked), multis.end(),
                        before);
    }
    Selection sel(hits, groups, count);
    if (promotion.active) sel.offer(promotion.hit);
    size_t s = 0;
    for (size_t m = 0; m < ranked; ++m) {
      for (; s < singles.size() && before(singles[s], multis[m]); ++s) sel.offer(singles[s].hit);
      sel.offer(multis[m].hit);
    }
    // The next longer word would still be taken, and single characters past this point may
    // rank below it: the selection needs more of the ranking.
    if (ranked < multis.size() && sel.taken < count) {
      ranked = multis.size();
      continue;
    }
    sel.offerRest(singles, s);
    sel.finish();
    return std::move(sel.kept);
  }
}

// Moves the hits that pass below bound, keeping their order among themselves: those from
// a little under bound up to the best of them are pressed into the band just under it, the
// rest stay. A tier below others that neither loses its own ranking nor sinks below what
// it ranked above before (the single characters of a two-syllable input).
constexpr float kBelowBand = 0.1f;

template <typename Pred>
void moveBelow(std::vector<Hit>& hits, float bound, Pred in) {
  float top = 0;
  for (const Hit& h : hits)
    if (in(h)) top = std::max(top, h.score);
  if (top < bound || top <= 0 || bound <= 0) return;
  float low = bound * (1.0f - kBelowBand);
  float high = std::nextafter(bound, 0.0f);
  for (Hit& h : hits) {
    if (!in(h) || h.score < low) continue;
    float share = top > low ? (h.score - low) / (top - low) : 1.0f;
    h.score = std::min(low + (high - low) * share, high);
  }
}

// The freq the generated list gives a word that no counted text holds (known only from a
// word list): such words are spelled by the letters but seldom meant.
constexpr uint32_t kUncountedWordFreq = 1;

// A word some counted text holds or the user chose.
bool counted(const WordView& e) {
  return e.freq > kUncountedWordFreq || e.type == kTypeName || e.type == kTypeLearned;
}

// A word spelled exactly as typed leads the words that read the letters only through the
// fuzzy switches (四十 before 实施 for sishi, 人身 before 人生 for renshen): the best exact
// word stands above every folded twin, which keep their order below it. A word no counted
// text holds (臣工 for chengong) leads nothing.
void exactSpellingLeads(std::vector<Hit>& hits, std::string_view letters) {
  auto whole = [](const Hit& h) { return h.reach == Reach::kWhole; };
  float bestExact = 0;
  for (const Hit& h : hits)
    if (whole(h) && counted(h.entry) && spellsWithoutSpaces(h.entry.pinyin, letters))
      bestExact = std::max(bestExact, h.score);
  if (bestExact <= 0) return;
  moveBelow(hits, bestExact, [&](const Hit& h) {
    return whole(h) && !spellsWithoutSpaces(h.entry.pinyin, letters);
  });
}

// When the letters split into syllables, a word reading on beyond them (王安石 for wanga, 鹿儿岛
// for lue) ranks below the words of several characters that read exactly them: below every
// one with a count of its own or chosen by the user that ranks above the single characters
// of the first syllable (人参 for renshen), and at least below the best one. A rarer whole
// word (上还 for shanghai) already stands among the characters, and would drag the
// completions (上海市) below them all.
void completionsAfterWholeWords(std::vector<Hit>& hits) {
  constexpr float kNone = std::numeric_limits<float>::infinity();
  float bestSingle = 0;
  for (const Hit& h : hits)
    if (h.single) bestSingle = std::max(bestSingle, h.score);
  float lowestCounted = kNone;
  float best = 0;
  for (const Hit& h : hits) {
    if (h.reach != Reach::kWhole || h.single) continue;
    best = std::max(best, h.score);
    if (counted(h.entry) && h.score > bestSingle) lowestCounted = std::min(lowestCounted, h.score);
  }
  float bound = lowestCounted == kNone ? best : lowestCounted;
  moveBelow(hits, bound, [](const Hit& h) { return h.reach == Reach::kBeyond; });
}

// How often running text shows a character with this reading: its counts beside its left
// neighbours. 0 for a character no counted text holds.
uint64_t textUse(const PairCounts& pairs, std::string_view ch, std::string_view syl) {
  PairCounts::Group g = pairs.group(ch, 'L', syl);
  uint64_t sum = 0;
  if (g.valid)
    for (const PairCounts::Row* r = g.begin; r != g.end; ++r) sum += r->count;
  return sum;
}

// Single characters of equal score (a reading's rare characters, all at the list's floor
// freq: 䂮 圙 掠 略 for lve) are ordered by how often running text uses them, not by their
// code points: 略 and 掠 before 䂮 and 圙.
void breakCharTiesByUse(const std::vector<Hit>& hits, std::vector<uint32_t>& kept,
                        const PairCounts& pairs) {
  if (pairs.empty()) return;
  // Characters of freq 0 are in no counted text at all, nor in its pairs: their runs, the
  // longest, stay in code-point order.
  auto tied = [&](uint32_t a, uint32_t b) {
    return hits[a].single && hits[b].single && hits[a].score == hits[b].score &&
           hits[a].entry.freq != 0 && hits[b].entry.freq != 0;
  };
  // Only the pages a user reads are worth the counts: a run that starts past them keeps
  // its order (every key ranks a few thousand characters, most of them tied far down).
  constexpr size_t kTiesBrokenWithin = 36;
  for (size_t i = 0; i < kept.size() && i < kTiesBrokenWithin;) {
    size_t j = i + 1;
    while (j < kept.size() && tied(kept[i], kept[j])) ++j;
    if (j - i > 1) {
      std::vector<std::pair<uint64_t, uint32_t>> run;
      for (size_t k = i; k < j; ++k)
        run.emplace_back(textUse(pairs, hits[kept[k]].entry.word, hits[kept[k]].entry.pinyin),
                         kept[k]);
      std::stable_sort(run.begin(), run.end(),
                       [](const auto& a, const auto& b) { return a.first > b.first; });
      for (size_t k = i; k < j; ++k) kept[k] = run[k - i].second;
    }
    i = j;
  }
}

void rankAndSelect(const std::vector<Hit>& hits, bool singleSyllable, const std::string& lowered,
                   size_t count, const PairCounts& pairs, std::vector<Candidate>& out) {
  WordGroups groups(hits);
  Promotion promotion = promotionOf(hits, groups, singleSyllable, lowered);
  std::vector<uint32_t> kept = keptByWords(hits, groups, promotion, singleSyllable, count);
  breakCharTiesByUse(hits, kept, pairs);
  out.resize(kept.size());
  for (size_t n = 0; n < kept.size(); ++n)
    fillCandidate(out[n], hits[kept[n]].entry, hits[kept[n]].score);
}

}  // namespace

Segmentations Dictionary::segmentForInput(const std::string& input, int maxCount,
                                          bool* firstIsBest) const {
  // A syllable typed as written (lue) costs what its stored form does.
  auto cost = [this](const std::string& syl) {
    std::string_view stored = storedSpelling(syl);
    return stored == syl ? sylCost(syl) : sylCost(std::string(stored));
  };
  Segmentations segs = bestSegmentations(syllables, input, cost, maxCount, firstIsBest);
  // A half-typed final piece costs less than two real syllables, so the beam prefers wan|glinga
  // to wang|lin|ga. When the letters do split into syllables, such readings come first: no
  // typed letter may be left over while a reading uses them all.
  auto complete = [this](const Segmentation& seg) { return readsAsSyllables(syllables, seg); };
  if (segs.empty()) return segs;
  // The decoder reads the first two: beside a full reading, one that leaves letters unread
  // (tiande as one piece) would take the place of a real alternative (li an for lian).
  if (complete(segs.front())) {
    std::stable_partition(segs.begin() + 1, segs.end(), complete);
    return segs;
  }
  if (!splitsIntoSyllables(syllables, input)) return segs;
  // Every width below kCompleteReadings searches the same beam here: its first reading holds.
  if (firstIsBest) *firstIsBest = *firstIsBest && maxCount <= kCompleteReadings;
  segs = bestSegmentations(syllables, input, cost, std::max(maxCount, kCompleteReadings));
  std::stable_partition(segs.begin(), segs.end(), complete);
  if (segs.size() > static_cast<size_t>(std::max(maxCount, 1)))
    segs.resize(static_cast<size_t>(std::max(maxCount, 1)));
  return segs;
}

float Dictionary::splitScore(const Segmentation& split, const FuzzyOptions& fuzzy) const {
  if (split.empty()) return kSplitEmpty;
  bool unfolded = !foldsAll(fuzzy);
  // The system rows of a key come by freq descending, and no row scores above the measure of
  // its freq: once the best reaches that of a row, no later row can pass it.
  bool rises = freqLogRises();
  auto best = [&](const auto& items, const std::string& acc, const std::string& spelled) {
    constexpr bool byFreq = std::is_same_v<std::decay_t<decltype(items)>, SystemWords>;
    float m = 0;
    for (size_t i = firstWithKey(items, acc); i < items.size() && keyAt(items, i) == acc; ++i) {
      WordView e = wordAt(items, i);
      if (!unfolded || keyOf(e.pinyin, fuzzy) == spelled) {
        float v = freqLog(e.freq);
        if (isSingleChar(e.word)) v *= kSplitSingleChar;
        m = std::max(m, v);
      }
      if (byFreq && rises && e.freq < kFreqLogTable && m >= freqLog(e.freq)) break;
    }
    return m;
  };
  std::string acc;
  std::string spelled;
  float total = 0;
  for (const std::string& syl : split) {
    std::string n = normalizeSyllable(syl, fuzzy);
    if (n.empty()) return kSplitEmpty;
    acc += unfolded ? normalizeSyllable(syl, kFoldAll) : n;
    spelled += n;
    float a = best(systemItems, acc, spelled);
    float b = best(userItems, acc, spelled) * kSplitUserWord;
    float m = std::max(a, b);
    if (m <= 0) return kSplitUnknown;
    total += m;
  }
  return total - kSplitBoundary * static_cast<float>(split.size() - 1);
}

void Dictionary::lookup(const std::string& input, const FuzzyOptions& fuzzy,
                        std::vector<Candidate>& out, size_t count) const {
  lookup(input, segmentForInput(input, 1), fuzzy, out, count);
}

namespace {

// Dictionary::lookup with the time of the recency factors given.
void lookupAt(const Dictionary& dict, const std::string& input, const Segmentations& best,
              const FuzzyOptions& fuzzy, std::vector<Candidate>& out, size_t count, int64_t now) {
  out.clear();
  const SyllableSet& syllables = dict.syllables;
  const std::vector<Item>& userItems = dict.userItems;
  const SystemWords& systemItems = dict.systemItems;
  const FreqMap& domainCharFreq = dict.domainCharFreq;
  std::string lowered = lowerAscii(input);
  bool hasApostrophe = input.find('\'') != std::string::npos;

  std::vector<LookupKey> keys;
  std::vector<std::string> forcedSyls;
  if (hasApostrophe && !best.empty()) {
    for (const std::string& syl : best.front()) forcedSyls.push_back(normalizeSyllable(syl, fuzzy));
    LookupKey k = keysOf(best.front(), fuzzy);
    if (!k.folded.key.empty()) keys.push_back(std::move(k));
  }
  if (keys.empty() && !hasApostrophe && input.size() <= kRankedInputMax)
    keys = rankedKeys(dict, input, fuzzy);
  if (keys.empty()) keys = spellingKeys(syllables, input, fuzzy);

  bool singleSyllable =
      !best.empty() && best.front().size() == 1 && syllables.contains(best.front().front());
  // A fixed piece no syllable gives matches nothing: the filter's pass is skipped, since
  // the lookup would drop the filter after it anyway.
  bool forcedCanMatch =
      std::all_of(forcedSyls.begin(), forcedSyls.end(),
                  [&](const std::string& f) { return someSyllableGives(syllables, f, fuzzy); });
  MatchContext m{syllables,
                 domainCharFreq,
                 fuzzy,
                 !foldsAll(fuzzy),
                 lowered.size(),
                 singleSyllable,
                 hasApostrophe && !forcedSyls.empty() && forcedCanMatch,
                 forcedSyls,
                 now};
  std::vector<Hit> hits;
  // Room for a syllable's single characters, which nearly every input lists: the hits are not
  // copied again and again as they grow.
  hits.reserve(256);
  for (;;) {
    for (const LookupKey& q : keys) {
      syllablePrefixMatcher(m, q, userItems, kUserListWeight, hits);
      completionMatcher(m, q, userItems, kUserListWeight, hits);
      syllablePrefixMatcher(m, q, systemItems, kSystemListWeight, hits);
      completionMatcher(m, q, systemItems, kSystemListWeight, hits);
    }
    if (!m.forced || !hits.empty()) break;
    m.forced = false;  // the fixed syllables matched nothing: drop the filter
  }

  if (lowered.size() < 3) {
    std::erase_if(hits, [](const Hit& h) { return h.entry.word.size() > 3; });
    if (!lowered.empty()) {
      firstLetterMatcher(m, lowered, userItems, hits);
      firstLetterMatcher(m, lowered, systemItems, hits);
    }
    if (lowered.size() == 1) {
      for (Hit& h : hits) {
        const WordView& e = h.entry;
        if (h.single) h.score = freqLog(fusedCharFreq(domainCharFreq, e.word, e.freq));
      }
    }
  }

  if (lowered.size() >= 2) {
    for (Hit& h : hits) {
      const WordView& e = h.entry;
      if (e.pinyin.size() < lowered.size()) continue;  // too short to spell the letters
      // The letters tell most words apart at once, before the word and its spaces are read.
      if (!spellsWithoutSpaces(e.pinyin, lowered)) continue;
      if (h.single || e.pinyin.find(' ') != std::string_view::npos) h.score *= kExactLetters;
    }
  }

  std::string letters = lowered;
  std::erase(letters, '\'');
  exactSpellingLeads(hits, letters);
  // With one syllable typed its single characters come first anyway.
  // (segmentForInput gives a reading that uses every letter first whenever there is one.)
  if (!singleSyllable && !best.empty() && readsAsSyllables(syllables, best.front()))
    completionsAfterWholeWords(hits);
  rankAndSelect(hits, singleSyllable, lowered, count, dict.pairFreqs, out);
}

}  // namespace

void Dictionary::lookup(const std::string& input, const Segmentations& best,
                        const FuzzyOptions& fuzzy, std::vector<Candidate>& out,
                        size_t count) const {
  lookupAt(*this, input, best, fuzzy, out, count, clock());
}

void Dictionary::lookupInitial(const std::string& input, std::vector<Candidate>& out,
                               size_t count) const {
  lookupInitial(input, segmentForInput(input, 1), out, count);
}

void Dictionary::lookupInitial(const std::string& input, const Segmentations& segs,
                               std::vector<Candidate>& out, size_t count) const {
  out.clear();
  auto isSyllable = [this](const std::string& piece) { return syllables.contains(piece); };
  if (!segs.empty() && std::all_of(segs.front().begin(), segs.front().end(), isSyllable)) return;
  std::string letters;
  for (char c : input)
    if (c >= 'a' && c <= 'z') letters += c;
  if (letters.empty() || initialIndex.empty()) return;

  // Scored before any is made a candidate: with a large list one letter's initials match
  // thousands of words, of which only count are kept. A letter's own characters lead; then
  // the words and names the user has chosen, by use (recency and, for a learned word, how
  // often); then the rest. An imported name's freq weighs its reading, not its choices, so
  // by freq alone a name never chosen would stand before the user's own words.
  enum Tier : uint8_t { kLetterChar, kChosen, kUnchosen };
  struct Scored {
    Tier tier;
    float score;
    const Entry* entry;
  };
  std::vector<Scored> scored;
  if (letters.size() == 1) {
    auto it = initialChars.find(letters[0]);
    if (it != initialChars.end()) {
      for (size_t j = 0; j < it->second.size() && j < count; ++j)
        scored.push_back({kLetterChar, kInitialCharTop - static_cast<float>(j), &it->second[j]});
    }
  }

  const int64_t now = clock();
  for (auto it = initialIndex.lower_bound(letters);
       it != initialIndex.end() && it->first.starts_with(letters); ++it) {
    float cover = static_cast<float>(letters.size()) * kInitialPerTyped /
                      static_cast<float>(it->first.size()) +
                  kInitialBase;
    for (const Entry& e : it->second) {
      // A learned sentence waits until most of its initials are typed, as in the word list.
      if (e.type == kTypeLearned && it->first.size() >= kLearnedSentenceSyllables &&
          2 * letters.size() <= it->first.size())
        continue;
      if (e.lastUsed > 0) {
        float choices = e.type == kTypeLearned ? static_cast<float>(std::max(e.freq, 1u)) : 1.0f;
        float s = recencyFactor(e.lastUsed, now) * (1.0f + std::log10(choices));
        scored.push_back({kChosen, s * cover, &e});
        continue;
      }
      float s = kUserListWeight * typeWeight(e.type) * freqLog(e.freq);
      scored.push_back({kUnchosen, s * cover, &e});
    }
  }

  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    if (a.tier != b.tier) return a.tier < b.tier;
    if (a.score != b.score) return a.score > b.score;
    return a.entry->lastUsed > b.entry->lastUsed;  // of equal use the later choice
  });
  std::unordered_set<std::string_view> seen;
  for (const Scored& c : scored) {
    if (out.size() >= count) break;
    if (seen.insert(c.entry->word).second) out.push_back(candidateOf(*c.entry, c.score));
  }
}

namespace {

// Inputs of at most this many letters keep their lists: a three-letter syllable still lists a
// few hundred characters to score and rank, and is typed again and again. Every first letter,
// the commonest pairs and the common syllables fit. A list of one or two letters takes about
// 70 KB, one of three about 15 KB, so all kept together take at most about 11 MB.
constexpr size_t kMemoLetters = 3;
constexpr size_t kMemoLists = 160;
// An input reaching more user rows than this compares them row by row on every key and would
// keep a large copy: it is looked up afresh instead.
constexpr size_t kMemoUserRows = 2000;

bool sameItem(const Dictionary::Item& a, const Dictionary::Item& b) {
  const Entry& x = a.entry;
  const Entry& y = b.entry;
  return a.key == b.key && x.word == y.word && x.pinyin == y.pinyin && x.freq == y.freq &&
         x.type == y.type && x.lastUsed == y.lastUsed && x.cat == y.cat;
}

bool memoizable(const std::string& input) {
  return !input.empty() && input.size() <= kMemoLetters &&
         std::all_of(input.begin(), input.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Whether a user row can change the list of an input under three letters: only single
// characters are listed, and a split of such an input reads the rows of its keys of one or two
// letters.
bool reachesShortLists(const Item& row) {
  return row.entry.word.size() <= 3 || row.key.size() <= 2;
}

// The letters every key of a three-letter input begins with: its first two, less the h that
// zh, ch and sh fold away (keys fold it whatever the switches). A split whose first piece is
// one letter reads that letter's own key as well.
std::string_view leadOf(std::string_view input) {
  bool folds = input[1] == 'h' && (input[0] == 'z' || input[0] == 'c' || input[0] == 's');
  return input.substr(0, folds ? 1 : 2);
}

}  // namespace

void LookupMemo::syncDates(const Dictionary& dict, char letter) {
  Letter& l = letters_[letter - 'a'];
  const SystemWords& system = dict.systemItems;
  if (l.datesKnown && l.systemStamp == system.stamp()) return;
  std::string_view first(&letter, 1);
  l.systemDates.clear();
  for (size_t i = firstWithKey(system, first), end = endOfPrefix(system, first); i < end; ++i) {
    int64_t used = system.lastUsedAt(i);
    if (used > 0) l.systemDates.push_back(used);
  }
  l.systemStamp = system.stamp();
  l.datesKnown = true;
}

const LookupMemo::Reach* LookupMemo::syncReach(const Dictionary& dict, const std::string& input) {
  const std::vector<Item>& user = dict.userItems;
  std::string_view first(input.data(), 1);
  struct Rows {
    size_t begin;
    size_t end;
  };
  Rows ranges[2] = {{0, 0}, {0, 0}};
  bool shortList = input.size() < 3;
  Reach* reach;
  if (shortList) {
    reach = &shortReaches_[input[0] - 'a'];
    ranges[0] = {firstWithKey(user, first), endOfPrefix(user, first)};
  } else {
    std::string_view lead = leadOf(input);
    reach = &reaches_[std::string(lead)];
    if (lead.size() > 1) {
      size_t begin = firstWithKey(user, first);
      ranges[0] = {begin, endOfKey(user, begin, first)};
    }
    ranges[1] = {firstWithKey(user, lead), endOfPrefix(user, lead)};
  }
  auto reaches = [&](const Item& row) { return !shortList || reachesShortLists(row); };
  // Compared in place, so that an unchanged reach costs no copy.
  size_t n = 0;
  bool same = reach->seen;
  for (const Rows& r : ranges) {
    for (size_t i = r.begin; i < r.end; ++i) {
      if (!reaches(user[i])) continue;
      same = same && n < reach->rows.size() && sameItem(user[i], reach->rows[n]);
      ++n;
    }
  }
  if (n > kMemoUserRows) {
    reach->seen = false;
    reach->rows.clear();
    return nullptr;
  }
  if (same && n == reach->rows.size()) return reach;
  reach->rows.clear();
  for (const Rows& r : ranges)
    for (size_t i = r.begin; i < r.end; ++i)
      if (reaches(user[i])) reach->rows.push_back(user[i]);
  reach->version = ++versions_;
  reach->seen = true;
  return reach;
}

bool LookupMemo::holds(const Kept& k, const Reach& r, const Letter& l, const Dictionary& dict,
                       const std::string& input, const Segmentations& best,
                       const FuzzyOptions& fuzzy, size_t count, int64_t now) const {
  if (k.input != input || k.userVersion != r.version || k.count != count ||
      k.flatRising != fuzzy.flatRising || k.nasal != fuzzy.nasal ||
      k.systemStamp != dict.systemItems.stamp() || k.domainSize != dict.domainCharFreq.size() ||
      k.best != best)
    return false;
  // Recency enters the scores only through its factor: a list holds while no dated row has
  // changed its factor since.
  auto sameFactor = [&](int64_t used) {
    return used <= 0 || recencyFactor(used, now) == recencyFactor(used, k.madeAt);
  };
  return std::all_of(r.rows.begin(), r.rows.end(),
                     [&](const Item& row) { return sameFactor(row.entry.lastUsed); }) &&
         std::all_of(l.systemDates.begin(), l.systemDates.end(), sameFactor);
}

void LookupMemo::lookup(const Dictionary& dict, const std::string& input, const Segmentations& best,
                        const FuzzyOptions& fuzzy, std::vector<Candidate>& out, size_t count,
                        int64_t now) {
  const Reach* reach = memoizable(input) ? syncReach(dict, input) : nullptr;
  if (!reach) {
    lookupAt(dict, input, best, fuzzy, out, count, now);
    return;
  }
  syncDates(dict, input[0]);
  const Letter& letter = letters_[input[0] - 'a'];
  ++tick_;
  for (Kept& k : kept_) {
    if (!holds(k, *reach, letter, dict, input, best, fuzzy, count, now)) continue;
    k.lastUse = tick_;
    out.clear();
    out.resize(k.words.size());
    for (size_t n = 0; n < k.words.size(); ++n) {
      const Kept::Word& w = k.words[n];
      std::string_view word(k.text.data() + w.at, w.wordSize);
      std::string_view pinyin(k.text.data() + w.at + w.wordSize, w.pinyinSize);
      fillCandidate(out[n], WordView{word, pinyin, w.freq, w.type, w.cat, w.lastUsed}, w.score);
    }
    return;
  }
  lookupAt(dict, input, best, fuzzy, out, count, now);
  if (std::any_of(out.begin(), out.end(), [](const Candidate& c) {
        return c.word.size() > UINT16_MAX || c.pinyin.size() > UINT16_MAX;
      }))
    return;  // no such word among single characters: not worth a wider layout

  auto slot =
      std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.input == input; });
  if (slot == kept_.end() && kept_.size() < kMemoLists) slot = kept_.emplace(kept_.end());
  if (slot == kept_.end())
    slot = std::min_element(kept_.begin(), kept_.end(),
                            [](const Kept& a, const Kept& b) { return a.lastUse < b.lastUse; });
  Kept& k = *slot;
  k.input = input;
  k.best = best;
  k.flatRising = fuzzy.flatRising;
  k.nasal = fuzzy.nasal;
  k.count = count;
  k.systemStamp = dict.systemItems.stamp();
  k.domainSize = dict.domainCharFreq.size();
  k.userVersion = reach->version;
  k.madeAt = now;
  k.text.clear();
  k.words.clear();
  k.words.reserve(out.size());
  for (const Candidate& c : out) {
    Kept::Word& w = k.words.emplace_back();
    w.at = static_cast<uint32_t>(k.text.size());
    w.wordSize = static_cast<uint16_t>(c.word.size());
    w.pinyinSize = static_cast<uint16_t>(c.pinyin.size());
    w.freq = c.freq;
    w.score = c.score;
    w.lastUsed = c.lastUsed;
    w.type = c.type;
    w.cat = c.cat;
    k.text += c.word;
    k.text += c.pinyin;
  }
  k.lastUse = tick_;
}

}  // namespace kavri
