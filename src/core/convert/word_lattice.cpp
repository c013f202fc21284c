#include "core/convert/word_lattice.h"

#include <algorithm>
#include <span>

#include "core/convert/seam_cache.h"

namespace kavri::convert {

namespace {

std::string_view firstCharOf(std::string_view s) {
  if (s.empty()) return {};
  size_t len = static_cast<size_t>(utf8Len(static_cast<unsigned char>(s[0])));
  return s.substr(0, std::min(len, s.size()));
}

std::string_view lastCharOf(std::string_view s) {
  size_t pos = s.size();
  if (pos == 0) return {};
  --pos;
  while (pos > 0 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) --pos;
  return s.substr(pos);
}

std::string_view firstSylOf(std::string_view pinyin) {
  return pinyin.substr(0, pinyin.find(' '));
}

// A word whose score follows its frequency alone: within a key the system list is sorted by
// frequency, so past kMaxEdges of these spelled as typed no later one can make a span's cut.
// Under the model's probabilities the frequency order still stands in for the score's: a
// word that rare is one the model rarely sees too.
bool plainType(uint8_t type) {
  return type != kTypeName && type != kTypeLearned;
}

// Stored keys are folded with every fuzzy switch on; with a switch off, an entry matches only
// when its own pinyin spells the typed syllables under the user's settings.
bool spellsUnfolded(const WordView& e, const FuzzyOptions& fuzzy, const std::string& spelled) {
  size_t pos = 0;
  size_t start = 0;
  std::string_view p = e.pinyin;
  while (start <= p.size()) {
    size_t end = p.find(' ', start);
    if (end == std::string_view::npos) end = p.size();
    if (end > start) {
      std::string piece = normalizeSyllable(std::string(p.substr(start, end - start)), fuzzy);
      if (spelled.compare(pos, piece.size(), piece) != 0) return false;
      pos += piece.size();
    }
    start = end + 1;
  }
  return pos == spelled.size();
}

// Whether an entry found under a span's key may be placed on it.
bool fitsSpan(const WordView& e, size_t len, const FuzzyOptions& fuzzy,
              const std::string& spelledKey) {
  if (syllablesOf(e.pinyin) < len) return false;
  return foldsAll(fuzzy) || spellsUnfolded(e, fuzzy, spelledKey);
}

// Whether a learned word over the span [from, from + len) stands where the input allows: a
// word learned across an apostrophe (西安 for xi'an) only over as many syllables, with an
// apostrophe typed wherever its reading needs one.
bool apostrophesMet(const Dictionary& dict, const WordView& e, size_t from, size_t len,
                    const LatticeScratch& s) {
  // Most readings have no syllable of a, e or o after another: nothing to split then.
  std::string_view pinyin = e.pinyin;
  bool vowelAfter = false;
  for (size_t at = pinyin.find(' '); at != std::string_view::npos && !vowelAfter;
       at = pinyin.find(' ', at + 1)) {
    char c = at + 1 < pinyin.size() ? pinyin[at + 1] : ' ';
    vowelAfter = c == 'a' || c == 'e' || c == 'o';
  }
  if (!vowelAfter) return true;
  uint64_t needed = apostrophesNeeded(dict.syllables, pinyin);
  if (needed == 0) return true;
  if (syllablesOf(e.pinyin) > len) return false;
  for (size_t k = 1; k < len && k < 64; ++k)
    if ((needed >> k & 1) && (s.apostrophes.empty() || !s.apostrophes[from + k])) return false;
  return true;
}

// The user-list words of a span under the current list, in list order. False when no user
// key even begins with the span's key, so no longer span from the same start can match.
bool userMatches(const Dictionary& dict, size_t from, size_t len, const FuzzyOptions& fuzzy,
                 LatticeScratch& s) {
  s.userMatches.clear();
  const std::vector<Dictionary::Item>& items = dict.userItems;
  size_t i = firstWithKey(items, s.key);
  if (i == items.size() || !keyAt(items, i).starts_with(s.key)) return false;
  for (; i < items.size() && keyAt(items, i) == s.key; ++i) {
    WordView e = wordAt(items, i);
    if (e.type == kTypeLearned && !apostrophesMet(dict, e, from, len, s)) continue;
    if (fitsSpan(e, len, fuzzy, s.spelledKey)) s.userMatches.push_back(e);
  }
  return true;
}

bool sameEntry(const Entry& a, const WordView& b) {
  return a.word == b.word && a.pinyin == b.pinyin && a.freq == b.freq && a.type == b.type &&
         a.lastUsed == b.lastUsed && a.cat == b.cat;
}

bool sameUserWords(const Span& span, const std::vector<WordView>& now) {
  return span.user.size() == now.size() &&
         std::equal(span.user.begin(), span.user.end(), now.begin(), sameEntry);
}

// The stamp of the user rows a span over the key can read: those of its key, which begin with
// its first letter.
uint64_t userStampOf(const Dictionary& dict, std::string_view key) {
  return dict.userLetterStamp(key.empty() ? '\0' : key[0]);
}

// An edge of a word over typed syllables; logProb is SentenceScorer::modelLogProb of the word
// when the model is loaded.
Edge makeEdge(const SentenceScorer& scorer, size_t from, size_t to, const WordView& e,
              float logProb, bool whole, std::string_view typedKey,
              std::span<const std::string> typed) {
  Edge edge{};
  edge.from = from;
  edge.to = to;
  edge.entry = e;
  edge.bonusBound = 1.0f;
  edge.typedExactly = spellsWithoutSpaces(e.pinyin, typedKey);
  edge.folded = SentenceScorer::foldedSyllables(e.pinyin, typed, edge.typedExactly);
  edge.logp = scorer.word(e, to - from, whole, logProb, edge.folded);
  return edge;
}

// What only the seams read, worked out for the edges that make a span's cut.
void finishEdge(const SentenceScorer& scorer, Edge& edge) {
  const WordView& e = edge.entry;
  edge.wordKey = WordPairs::wordKey(e.word);
  edge.lm = scorer.modelWord(e.word);
  edge.liftHigh = scorer.liftHigh(edge.lm);
  edge.liftLow = scorer.liftLow(edge.lm);
  edge.firstChar = firstCharOf(e.word);
  edge.lastChar = lastCharOf(e.word);
  edge.firstSyl = firstSylOf(e.pinyin);
  edge.firstPacked = packChar(edge.firstChar, edge.firstCode);
  edge.lastPacked = packChar(edge.lastChar, edge.lastCode);
}

// Puts the best kMaxEdges edges first, in the order a stable sort by score (a word spelled as
// typed first among equals) gives. A span of one syllable holds hundreds of characters and an
// edge is large: only small keys are ranked, and only the edges that make the cut are moved.
void cutByRank(std::vector<Edge>& edges, LatticeScratch& s) {
  s.ranks.clear();
  for (size_t i = 0; i < edges.size(); ++i)
    s.ranks.push_back(EdgeRank{edges[i].logp, !edges[i].typedExactly, static_cast<uint32_t>(i)});
  // Ties broken by index make the order total, so selecting the best and sorting only
  // them keeps the stable order.
  auto before = [](const EdgeRank& a, const EdgeRank& b) {
    if (a.logp != b.logp) return a.logp > b.logp;
    if (a.spelledOtherwise != b.spelledOtherwise) return b.spelledOtherwise;
    return a.index < b.index;
  };
  size_t keep = std::min(edges.size(), kMaxEdges);
  auto cut = s.ranks.begin() + static_cast<std::ptrdiff_t>(keep);
  if (keep < s.ranks.size()) std::nth_element(s.ranks.begin(), cut, s.ranks.end(), before);
  std::sort(s.ranks.begin(), cut, before);
  s.rankedEdges.clear();
  for (size_t i = 0; i < keep; ++i) s.rankedEdges.push_back(edges[s.ranks[i].index]);
  edges.swap(s.rankedEdges);
}

// Fills a span from the user matches in the scratch and the system list.
void buildSpan(const Dictionary& dict, Span& span, size_t from, size_t len, bool whole,
               const FuzzyOptions& fuzzy, LatticeScratch& s, SeamMemo& ids) {
  size_t to = from + len;
  s.retired.retire(span);
  span.user.clear();
  span.edges.clear();
  span.built = true;
  span.whole = whole;
  span.wholeMatters = false;
  span.typedKey.clear();
  if (s.key.empty()) return;  // an empty key matches nothing
  if (s.userMatches.empty()) {
    // Without user words a span past the system list's lengths, or whose start's keys ran out,
    // stays empty; its syllables need no key, as nothing is retired under it.
    if (len > kMaxSystemSpan || !s.systemAlive) return;
    span.typedKey = s.sylKey;
    if (s.retired.restore(span, s.sylKey, from, whole)) return;
  }
  span.user.reserve(s.userMatches.size());  // the edges view the copies: no reallocation
  for (const WordView& e : s.userMatches) span.user.push_back(e.toEntry());
  std::span<const std::string> typed(s.typed.data() + from, len);
  // Built in the scratch, whose room stays, and copied once at their size: a span's own list
  // is often new (its last one retired), and growing it would copy the large edges over again.
  std::vector<Edge>& edges = s.building;
  edges.clear();
  const SentenceScorer scorer(dict);
  bool modelled = scorer.wordProbabilities();
  for (const Entry& e : span.user) {
    WordView v = WordView::of(e);
    float logProb = modelled ? scorer.modelLogProb(v) : kNotModelled;
    edges.push_back(makeEdge(scorer, from, to, v, logProb, whole, s.typedKey, typed));
  }
  if (len <= kMaxSystemSpan && s.systemAlive) {
    const SystemWords& items = dict.systemItems;
    size_t first = firstWithKey(items, s.key);
    s.systemAlive = first < items.size() && keyAt(items, first).starts_with(s.key);
    // Only words without a folding cost bound the later ones: a folded word may lose to any.
    size_t plain = 0;
    for (size_t i = first; i < items.size() && keyAt(items, i) == s.key; ++i) {
      if (plain >= kMaxEdges && plainType(items.typeAt(i))) continue;
      WordView e = wordAt(items, i);
      if (!fitsSpan(e, len, fuzzy, s.spelledKey)) continue;
      float logProb = modelled ? s.rowLogProbs.of(scorer, i, e) : kNotModelled;
      Edge& edge =
          edges.emplace_back(makeEdge(scorer, from, to, e, logProb, whole, s.typedKey, typed));
      if (plainType(e.type) && edge.folded == 0) ++plain;
    }
  }
  // Judged before the cut: a name cut here may make it when the span covers the input.
  span.wholeMatters = std::any_of(edges.begin(), edges.end(), [](const Edge& e) {
    return e.entry.type == kTypeName && e.entry.lastUsed <= 0;
  });
  // Of equal scores, a word spelled as typed goes first (zhang typed: 权杖 before 全站),
  // then the order found: user words first, then the system list's (usually in order
  // already, by frequency).
  auto better = [](const Edge& a, const Edge& b) {
    if (a.logp != b.logp) return a.logp > b.logp;
    return a.typedExactly && !b.typedExactly;
  };
  if (!std::is_sorted(edges.begin(), edges.end(), better)) cutByRank(edges, s);
  size_t keep = std::min(edges.size(), kMaxEdges);
  span.edges.assign(edges.begin(), edges.begin() + static_cast<std::ptrdiff_t>(keep));
  for (Edge& edge : span.edges) {
    finishEdge(scorer, edge);
    edge.id = ids.nextId();
  }
}

// The best kMaxEdges edges of a start position over its spans of at most maxLen syllables,
// in keptBefore order.
void mergeSpans(const std::array<std::shared_ptr<Span>, kMaxSpan>& spans, size_t maxLen,
                LatticeScratch& s) {
  s.merged.clear();
  s.heads.clear();
  for (size_t len = 0; len < maxLen; ++len)
    if (spans[len] && !spans[len]->edges.empty())
      s.heads.push_back(SpanHead{&spans[len]->edges, 0});
  while (s.merged.size() < kMaxEdges) {
    const Edge* best = nullptr;
    SpanHead* bestHead = nullptr;
    for (SpanHead& head : s.heads) {
      if (head.next == head.edges->size()) continue;
      const Edge& e = (*head.edges)[head.next];
      if (!best || e.logp > best->logp) {
        best = &e;
        bestHead = &head;
      }
    }
    if (!best) break;
    ++bestHead->next;
    s.merged.push_back(KeptEdge{best, best->logp, best->to});
  }
}

// The first end position at which two edge lists of one start differ. Both are in keptBefore
// order, so the edges they share come in the same order and only the others matter.
size_t firstDifference(const std::vector<KeptEdge>& a, const std::vector<KeptEdge>& b) {
  size_t first = SIZE_MAX;
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && keptBefore(a[i], b[j]))) {
      first = std::min(first, a[i++].to);
    } else if (i == a.size() || keptBefore(b[j], a[i])) {
      first = std::min(first, b[j++].to);
    } else {
      ++i;
      ++j;
    }
  }
  return first;
}

void forget(Lattice& lat, const Dictionary& dict, const FuzzyOptions& fuzzy) {
  lat.sources = Sources::of(dict, fuzzy);
  lat.n = 0;
  lat.folded.clear();
  lat.spelled.clear();
  lat.typed.clear();
  lat.apostrophes.clear();
  for (auto& row : lat.spans)
    for (std::shared_ptr<Span>& span : row) span.reset();
  lat.kept.clear();
  // The model has no clause-start token: the clause's first word is scored without history
  // (the clause-boundary lifts stand in for one).
  lat.nodes.assign(1, {Node{0.0f, 0, nullptr, dict.languageModel.nullState()}});
  lat.lastClasses.assign(1, {});
  lat.histories.assign(1, {});
  lat.seamKinds.assign(1, {});
}

bool sameSources(const Lattice& lat, const Dictionary& dict, const FuzzyOptions& fuzzy) {
  return lat.sources == Sources::of(dict, fuzzy);
}

// How many leading syllables the lattice was built on unchanged.
size_t sharedSyllables(const Lattice& lat, const Dictionary& dict, const FuzzyOptions& fuzzy,
                       const LatticeScratch& s) {
  if (lat.n == 0 || !sameSources(lat, dict, fuzzy)) return 0;
  size_t k = 0;
  size_t n = std::min(lat.n, s.folded.size());
  while (k < n && lat.typed[k] == s.typed[k] && lat.folded[k] == s.folded[k] &&
         lat.spelled[k] == s.spelled[k])
    ++k;
  // Only as far as the same apostrophes were typed (each list empty when none was).
  if (!lat.apostrophes.empty() || !s.apostrophes.empty()) {
    auto typedBefore = [](const std::vector<uint8_t>& marks, size_t i) {
      return i < marks.size() && marks[i] != 0;
    };
    for (size_t i = 0; i < k; ++i)
      if (typedBefore(lat.apostrophes, i) != typedBefore(s.apostrophes, i)) return i;
  }
  return k;
}

// Makes a lattice the copy of another, the spans shared rather than copied. Its own spans,
// unless the other shares them, are retired first: the second segmentation reads the same
// syllables again on later keys.
void copyLattice(const Dictionary& dict, const FuzzyOptions& fuzzy, Lattice& to,
                 const Lattice& from, LatticeScratch& s) {
  if (sameSources(to, dict, fuzzy))
    for (auto& row : to.spans)
      for (std::shared_ptr<Span>& span : row)
        if (span && span.use_count() == 1) s.retired.retire(*span);
  to = from;
}

// Searching a position costs about as much as copying this many positions of a lattice: a
// long composition is copied only to spare more than one or two searches (typing 200 a's one by
// one took a third longer with a copy on every key).
constexpr size_t kPositionsPerSearch = 16;

}  // namespace

// Brings the spans and edge lists up to the syllables in the scratch and returns the first
// position whose nodes must be searched again (the positions before it keep theirs).
size_t updateLattice(const Dictionary& dict, const FuzzyOptions& fuzzy, Lattice& lat,
                     LatticeScratch& s, SeamMemo& ids) {
  size_t n = s.folded.size();
  if (!sameSources(lat, dict, fuzzy)) forget(lat, dict, fuzzy);
  size_t shared = sharedSyllables(lat, dict, fuzzy, s);
  size_t oldN = lat.n;
  size_t dirty = std::min(n, oldN) + 1;
  if (lat.spans.size() < n) lat.spans.resize(n);
  lat.kept.resize(n);
  for (size_t from = 0; from < n; ++from) {
    std::array<std::shared_ptr<Span>, kMaxSpan>& spans = lat.spans[from];
    size_t maxLen = std::min(kMaxSpan, n - from);
    // An edge list changes only with spans that have edges: most long ones have none.
    size_t oldMaxLen = from < oldN ? std::min(kMaxSpan, oldN - from) : 0;
    bool changed = from >= oldN;
    for (size_t len = maxLen + 1; len <= oldMaxLen; ++len)
      changed |= spans[len - 1] && !spans[len - 1]->edges.empty();  // past the end of the input now
    bool userAlive = !dict.userItems.empty();
    s.systemAlive = true;
    s.key.clear();
    s.spelledKey.clear();
    s.typedKey.clear();
    s.sylKey.clear();
    for (size_t len = 1; len <= maxLen; ++len) {
      size_t to = from + len;
      s.key += s.folded[to - 1];
      s.spelledKey += s.spelled[to - 1];
      s.typedKey += s.typed[to - 1];
      s.sylKey += s.typed[to - 1];
      s.sylKey += '\'';
      std::shared_ptr<Span>& slot = spans[len - 1];
      if (!slot) slot = std::make_shared<Span>();
      bool whole = from == 0 && to == n;
      bool keep = slot->built && to <= shared && (slot->whole == whole || !slot->wholeMatters);
      uint64_t userStamp = userStampOf(dict, s.key);
      if (keep && slot->userStamp == userStamp) {
        userAlive = userAlive && slot->userPrefix;
        continue;
      }
      // The user's words are looked up only where the stamp moved. A change under the letter
      // mostly leaves a span's own words as they were (a word learned with another reading):
      // the span is kept then, and its stamp follows the list.
      s.userMatches.clear();
      if (userAlive && !s.key.empty()) userAlive = userMatches(dict, from, len, fuzzy, s);
      if (keep && sameUserWords(*slot, s.userMatches)) {
        slot->userStamp = userStamp;
        slot->userPrefix = userAlive;
        continue;
      }
      bool hadEdges = len <= oldMaxLen && !slot->edges.empty();
      if (slot.use_count() > 1) slot = std::make_shared<Span>();  // left to the others
      buildSpan(dict, *slot, from, len, whole, fuzzy, s, ids);
      slot->userStamp = userStamp;
      slot->userPrefix = userAlive;
      if (!hadEdges && slot->edges.empty()) continue;
      changed = true;
      dirty = std::min(dirty, to);
    }
    if (!changed) continue;
    mergeSpans(spans, maxLen, s);
    if (from < oldN) dirty = std::min(dirty, firstDifference(lat.kept[from], s.merged));
    lat.kept[from].swap(s.merged);
  }
  lat.folded.swap(s.folded);
  lat.spelled.swap(s.spelled);
  lat.typed.swap(s.typed);
  lat.apostrophes.swap(s.apostrophes);
  lat.n = n;
  return dirty;
}

// Normalizes a segmentation into the scratch.
void normalizeInto(const Segmentation& syls, std::span<const size_t> apostrophes,
                   const FuzzyOptions& fuzzy, LatticeScratch& s) {
  bool unfolded = !foldsAll(fuzzy);
  s.folded.resize(syls.size());
  s.spelled.resize(syls.size());
  s.typed.assign(syls.begin(), syls.end());
  for (size_t i = 0; i < syls.size(); ++i) {
    s.folded[i] = normalizeSyllable(syls[i], kFoldAll);
    s.spelled[i] = unfolded ? normalizeSyllable(syls[i], fuzzy) : std::string();
  }
  s.apostrophes.clear();  // left empty when none was typed, as nearly always
  if (apostrophes.empty()) return;
  s.apostrophes.assign(syls.size(), 0);
  size_t letters = 0;
  auto next = apostrophes.begin();
  for (size_t i = 0; i < syls.size(); ++i) {
    while (next != apostrophes.end() && *next < letters) ++next;
    s.apostrophes[i] = next != apostrophes.end() && *next == letters;
    letters += syls[i].size();
  }
}

Lattice& latticeFor(const Dictionary& dict, const FuzzyOptions& fuzzy, std::span<Lattice> lattices,
                    const Lattice* first, LatticeScratch& s) {
  Lattice* best = nullptr;
  Lattice* oldest = nullptr;
  size_t bestShared = 0;
  for (Lattice& lat : lattices) {
    if (&lat == first) continue;
    size_t shared = sharedSyllables(lat, dict, fuzzy, s);
    if (!best || shared > bestShared) {
      best = &lat;
      bestShared = shared;
    }
    if (!oldest || lat.lastUse < oldest->lastUse) oldest = &lat;
  }
  Lattice* chosen = best;
  size_t firstShared = first ? sharedSyllables(*first, dict, fuzzy, s) : 0;
  if (firstShared > bestShared &&
      (firstShared - bestShared) * kPositionsPerSearch >= s.folded.size()) {
    copyLattice(dict, fuzzy, *oldest, *first, s);
    chosen = oldest;
  }
  chosen->lastUse = ++s.latticeUses;
  return *chosen;
}

}  // namespace kavri::convert
