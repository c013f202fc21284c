#include "core/convert/word_rank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace kavri::convert {

namespace {

constexpr size_t kNamesInARow = 7;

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

}  // namespace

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

}  // namespace kavri::convert
