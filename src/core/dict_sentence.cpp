// The sentence decoder: a word lattice over the syllables of the composition, searched with
// a beam, scoring words by frequency and each seam between two words by how well the next
// word's first reading fits its left neighbour.
//
// Typing changes the end of the composition on almost every key while its start stays put.
// The lattice of the last call is therefore kept, and the next call builds only the spans of
// syllables that changed and searches only from the first position whose paths can differ.
// What is kept is checked against its sources on every call (the system list and the pair
// counts by their stamps, the user's words span by span), so the result is always exactly
// the one a search from scratch gives.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "core/dict.h"
#include "core/dict_weights.h"
#include "core/sentence_scorer.h"

namespace kavri {

namespace {

using namespace sentence_limits;

constexpr size_t kRetiredSpans = 1024;  // spans of either generation kept for reuse
constexpr size_t kClassSlots = 256;     // a position's table of its nodes' last words
constexpr uint8_t kNoClass = 0xFF;      // a node without a last word (the root)

struct Edge {
  size_t from;
  size_t to;
  WordView entry;
  float logp;
  std::string_view firstChar;
  std::string_view lastChar;
  std::string_view firstSyl;
  // The first and last characters packed for the pair counts (valid when the flags are set).
  uint32_t firstCode;
  uint32_t lastCode;
  bool firstPacked;
  bool lastPacked;
  bool typedExactly;  // its pinyin is the letters typed, not only their folded form
  uint8_t folded;     // syllables that match the typed ones only through folding
  uint64_t wordKey;   // WordPairs::wordKey of the word
  // The word as the language model reads it (SentenceScorer::modelWord) and the most and least
  // its history can add to it.
  SentenceScorer::ModelWord lm;
  float liftHigh;
  float liftLow;
  uint32_t id;  // numbers the word placed, for the seams kept (kept when it moves)
  // Whether some word pair begins with the word: asked only when a seam from it could use a
  // pair, since most edges never reach such a seam and each question is a cache miss.
  mutable bool startsFetched;
  mutable bool startsPairs;
  // The pair counts of the first character and syllable and a bound on the seam bonus they
  // give, fetched when a seam first needs them.
  mutable bool groupFetched;
  mutable PairCounts::Group group;
  mutable float bonusBound;
  mutable float charBound;    // the part of the bound the characters' pair counts give
  mutable float pairBound;    // the highest word-pair weight onto it
  mutable float tripleBound;  // the highest gain of a word triple ending in it
  // Its clause-start and clause-end lifts, fetched when first asked: an edge from the start is
  // asked again for every position searched, and the same edges end many inputs.
  mutable bool liftsFetched;
  mutable float startLift;
  mutable float endLift;
};

struct Node {
  float score;
  uint32_t prevIndex;  // in the nodes of edge->from, where the node came from
  const Edge* edge;
  LanguageModel::State lm;  // the language model's state after the node's words
};

// The words over one span of syllables, best first and at most kMaxEdges of them. Matches
// from the user's list are held as copies, so that the span can be checked against the list
// on every later call however the list has changed meanwhile. A span is shared by the
// lattices that read the same syllables there, and never changed while shared: a lattice
// rebuilding it makes a new one. (The edges view the copies in user: a span is never copied.)
struct Span {
  bool built = false;
  bool whole = false;         // built as the span covering the whole input
  bool wholeMatters = false;  // its scores depend on that (a never-chosen name)
  std::string typedKey;       // its typed syllables, each closed by '; empty with user words
  std::vector<Entry> user;
  std::vector<Edge> edges;
};

// What everything kept from call to call was built from: the stamps of the tables and the
// fuzzy switches. Whatever changes, the kept lattices, spans and seams are forgotten.
struct Sources {
  uint64_t system = 0;
  uint64_t pairs = 0;
  uint64_t wordPairs = 0;
  uint64_t model = 0;
  FuzzyOptions fuzzy{};

  static Sources of(const Dictionary& dict, const FuzzyOptions& fuzzy) {
    return {dict.systemItems.stamp(), dict.pairFreqs.stamp(), dict.wordPairs.stamp(),
            dict.languageModel.stamp(), fuzzy};
  }
  bool operator==(const Sources& o) const {
    return system == o.system && pairs == o.pairs && wordPairs == o.wordPairs && model == o.model &&
           fuzzy.flatRising == o.fuzzy.flatRising && fuzzy.nasal == o.fuzzy.nasal;
  }
};

// The edges of spans rebuilt over other syllables, by the syllables they were built on. Typing
// on, a syllable at the end changes with every key and comes back as the segmentation settles
// (de, dew, de wu), and the second segmentation reads the same syllables as the first in other
// places: such a span's edges are taken back instead of being scored again. A span's edges
// depend only on its typed syllables (the folded and spelled ones follow from them), whether it
// covers the whole input (for a never-chosen name), the sources and the fuzzy switches; spans
// with the user's words are never kept here. Two generations bound its size.
class RetiredSpans {
 public:
  // Forgets everything when the sources or switches changed since the last call.
  void follow(const Dictionary& dict, const FuzzyOptions& fuzzy) {
    Sources now = Sources::of(dict, fuzzy);
    if (now == sources_) return;
    sources_ = now;
    recent_.clear();
    older_.clear();
  }

  // Takes the edges of a span about to be rebuilt.
  void retire(Span& span) {
    if (!span.built || span.typedKey.empty() || span.edges.empty()) return;
    Retired& r = recent_[span.typedKey];
    r.edges.swap(span.edges);
    r.whole = span.whole;
    r.wholeMatters = span.wholeMatters;
    if (recent_.size() > kRetiredSpans / 2) {
      older_.swap(recent_);
      recent_.clear();
    }
  }

  // Gives a span the edges retired under its syllables, placed from `from`; false when none fit.
  bool restore(Span& span, std::string_view typedKey, size_t from, bool whole) {
    return take(recent_, span, typedKey, from, whole) || take(older_, span, typedKey, from, whole);
  }

 private:
  struct Retired {
    std::vector<Edge> edges;
    bool whole = false;
    bool wholeMatters = false;
  };
  // Looked up by view: most keys are too long for a string without an allocation.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };
  using Map = std::unordered_map<std::string, Retired, KeyHash, std::equal_to<>>;

  static bool take(Map& map, Span& span, std::string_view typedKey, size_t from, bool whole) {
    auto it = map.find(typedKey);
    if (it == map.end() || (it->second.wholeMatters && it->second.whole != whole)) return false;
    Retired& r = it->second;
    span.edges.swap(r.edges);
    span.whole = whole;
    span.wholeMatters = r.wholeMatters;
    size_t len = span.edges.front().to - span.edges.front().from;
    for (Edge& e : span.edges) {
      e.from = from;
      e.to = from + len;
    }
    map.erase(it);
    return true;
  }

  Sources sources_;
  Map recent_;
  Map older_;
};

constexpr float kNotModelled = SentenceScorer::kNotModelled;

// The model's log10 probability of each system row's reading (SentenceScorer::modelLogProb), by
// row, found when first asked. The rows of a key lie side by side here, where the model's table
// scatters them over far more memory than the caches hold: a span's hundred rows cost a few
// misses instead of a hundred. Kept in pages made on first use, so a fresh decoder pays only
// for the rows it reads.
class RowLogProbs {
 public:
  // Forgets everything when the sources changed since the last call; comes before of().
  void follow(const Dictionary& dict, const FuzzyOptions& fuzzy) {
    Sources now = Sources::of(dict, fuzzy);
    if (now == sources_) return;
    sources_ = now;
    pages_.clear();
    pages_.resize(dict.systemItems.size() / kPageRows + 1);
  }

  float of(const SentenceScorer& scorer, size_t row, const WordView& e) {
    std::unique_ptr<float[]>& p = pages_[row / kPageRows];
    if (!p) {
      p = std::make_unique<float[]>(kPageRows);
      std::fill_n(p.get(), kPageRows, kUnknown);
    }
    float& kept = p[row % kPageRows];
    if (std::isnan(kept)) kept = scorer.modelLogProb(e);
    return kept;
  }

 private:
  static constexpr size_t kPageRows = 1024;
  static constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();
  Sources sources_;
  std::vector<std::unique_ptr<float[]>> pages_;
};

// The seam bonuses between two edges, kept from call to call by the edges' numbers: an edge
// keeps its number, and its word, while it lives (even when its span's edges move to another
// place), so a seam found once holds until the pair counts change. Typing on rebuilds the spans
// at the end, but the words left of them and the words coming back (see RetiredSpans) stay.
// Open addressing with 0 marking a free slot; full, it starts afresh.
class SeamMemo {
 public:
  // Forgets everything when the sources (among them the counts the seams read) changed since
  // the last call; comes before any other question.
  void follow(const Dictionary& dict, const FuzzyOptions& fuzzy) {
    Sources now = Sources::of(dict, fuzzy);
    if (now == sources_) return;
    sources_ = now;
    clear();
  }

  // A number for a new edge, never 0. Numbers run out only after four billion edges: the
  // seams kept are forgotten then, as their numbers come again.
  uint32_t nextId() {
    if (++lastId_ == 0) {
      clear();
      lastId_ = 1;
    }
    return lastId_;
  }

  static uint64_t keyOf(const Edge& prev, const Edge& next) {
    return uint64_t{prev.id} << 32 | next.id;
  }

  // Starts loading the slot where the seam's search begins.
  void prefetch(uint64_t key) const { __builtin_prefetch(&slots_[slotOf(key)]); }

  // The bonus kept for the seam, or null.
  const float* find(uint64_t key) const {
    for (size_t i = slotOf(key); slots_[i].key != 0; i = (i + 1) & (kSlots - 1))
      if (slots_[i].key == key) return &slots_[i].bonus;
    return nullptr;
  }

  // Works out a seam not kept and keeps it; out of line, so that the search's loops stay small.
  [[gnu::noinline]] float add(const Dictionary& dict, const Edge& prev, const Edge& next,
                              uint64_t key);

 private:
  struct Slot {
    uint64_t key = 0;
    float bonus = 0.0f;
  };
  static constexpr size_t kSlots = size_t{1} << 16;

  static size_t slotOf(uint64_t key) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & (kSlots - 1);
  }

  void clear() {
    slots_.assign(kSlots, Slot{});
    used_ = 0;
  }

  Sources sources_;
  uint32_t lastId_ = 0;
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// The language model's answers for the seams asked lately, by the history's state and the
// next word: the words of a lattice meet the same few histories again on every edge and
// key. Direct-mapped; forgotten when the model changes.
class LiftCache {
 public:
  void follow(const LanguageModel& lm) {
    if (lm.stamp() == model_) return;
    model_ = lm.stamp();
    slots_.assign(kSlots, Slot{});
  }

  // SentenceScorer::lift of the word after the state (its entry lift kept by the word's id).
  float lift(const SentenceScorer& scorer, const LanguageModel::State& state, const Edge& next,
             LanguageModel::State& after) {
    uint64_t key = (uint64_t{state.last} << 40) ^ (uint64_t{state.bigram} << 20) ^ next.lm.id;
    Slot& slot = slots_[static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 52) & (kSlots - 1)];
    if (slot.filled && slot.last == state.last && slot.bigram == state.bigram &&
        slot.word == next.lm.id) {
      after = slot.after;
      return SentenceScorer::leave(next.lm, slot.lift, after);
    }
    float lift = scorer.entryLift(state, next.lm, after);
    slot = Slot{true, state.last, state.bigram, next.lm.id, lift, after};
    return SentenceScorer::leave(next.lm, lift, after);
  }

 private:
  struct Slot {
    bool filled = false;
    uint32_t last = 0, bigram = 0, word = 0;
    float lift = 0.0f;
    LanguageModel::State after;
  };
  static constexpr size_t kSlots = size_t{1} << 12;
  uint64_t model_ = 0;
  std::vector<Slot> slots_;
};

// An edge searched from a position, with its score and end kept beside it: an edge of a
// rebuilt span must not be read, but these still place it in the order of the list.
struct KeptEdge {
  const Edge* edge;
  float logp;
  size_t to;
};

// The order of a start's edge list: higher score first, equal scores by shorter span, then
// in the span's own order (which is the order of the edges' addresses).
bool keptBefore(const KeptEdge& a, const KeptEdge& b) {
  if (a.logp != b.logp) return a.logp > b.logp;
  if (a.to != b.to) return a.to < b.to;
  return std::less<const Edge*>()(a.edge, b.edge);
}

// The lattice and search state of one segmentation, kept from one call to the next.
struct Lattice {
  uint64_t lastUse = 0;  // when a segmentation last took it
  Sources sources;
  size_t n = 0;  // syllables searched; 0 when nothing is kept
  std::vector<std::string> folded;
  std::vector<std::string> spelled;  // in the user's own form, when a switch is off
  std::vector<std::string> typed;    // as typed
  std::vector<std::array<std::shared_ptr<Span>, kMaxSpan>> spans;  // [from][len - 1], or null
  std::vector<std::vector<KeptEdge>> kept;  // per start: the edges searched, best first
  std::vector<std::vector<Node>> nodes;     // per position 0..n
  // Per position: the class of each node's last word (kNoClass for the root).
  std::vector<std::vector<uint8_t>> lastClasses;
  // Per position: each node's last two words as a triple history (0 when no triple begins
  // with them).
  std::vector<std::vector<uint64_t>> histories;
  // Per position: what each node's seams onto a next word can use beside its characters
  // (kPairSeam, kTripleSeam).
  std::vector<std::vector<uint8_t>> seamKinds;
};

// A span's edges and the next one not yet merged.
struct SpanHead {
  const std::vector<Edge>* edges;
  size_t next;
};

// An edge ending at the position being searched, with the final nodes of its start.
struct Incoming {
  const Edge* edge;
  const std::vector<Node>* nodes;
  const std::vector<uint8_t>* classes;
  const std::vector<uint64_t>* histories;
  const std::vector<uint8_t>* seamKinds;
  float extra;  // what the edge adds beside its score: the clause-start lift of a first word
  float low;    // the least its seams add (negative only under the language model)
};

// A final node ranked with the clause-end lift of its last word.
struct Final {
  float score;
  uint32_t index;
};

// One list of the floor's merge: an incoming edge, its next node and their score.
struct Pending {
  float score;
  uint32_t edge;
  uint32_t node;
};

// An edge's place in its span's order: its score, its spelling and where it was found.
struct EdgeRank {
  float logp;
  bool spelledOtherwise;
  uint32_t index;
};

// A seam a searched edge needs from the nodes of one class, with a node's last word.
struct AskedSeam {
  const Edge* prev;
  uint8_t cls;
};

// Per-call work buffers, kept only for their capacity.
struct Scratch {
  std::vector<std::string> folded;
  std::vector<std::string> spelled;
  std::vector<std::string> typed;
  std::string key;
  std::string spelledKey;
  std::string typedKey;
  std::string sylKey;  // the typed syllables of the span, each closed by '
  // False once no system key begins with the span's key, so no longer span from the same
  // start has system words (their keys only grow).
  bool systemAlive = true;
  std::vector<WordView> userMatches;
  std::vector<KeptEdge> merged;
  std::vector<SpanHead> heads;  // of the spans being merged
  std::vector<Incoming> incoming;
  std::vector<Pending> pending;
  std::vector<const Edge*> classWords;          // per class: an edge of its last word
  std::array<uint8_t, kClassSlots> classSlots;  // by word number: a class, or kNoClass
  std::vector<float> memo;                      // per class: the seam bonus onto an edge
  std::vector<uint64_t> memoEdge;               // per class: which edge its memo is for
  uint64_t edgeCount = 0;                       // edges met so far, numbering the memos
  uint64_t latticeUses = 0;                     // lattices taken so far, dating their uses
  std::vector<AskedSeam> asked;                 // the seams onto one edge, a class each
  std::vector<AskedSeam> unknownSeams;          // those not kept yet
  std::vector<uint32_t> reaching;               // the nodes that may reach the floor via one edge
  std::vector<const Edge*> path;
  std::vector<Final> finals;
  std::unordered_set<std::string> produced;
  std::vector<EdgeRank> ranks;    // of a span's edges, for its cut
  std::vector<Edge> building;     // a span's edges before its cut
  std::vector<Edge> rankedEdges;  // the edges that made the cut, swapped with those built
  RetiredSpans retired;
  SeamMemo seams;
  LiftCache lifts;
  std::vector<float> best;  // a min-heap of the beam's best scores of a position so far
  RowLogProbs rowLogProbs;
};

size_t syllableCount(std::string_view pinyin) {
  return static_cast<size_t>(std::count(pinyin.begin(), pinyin.end(), ' ')) + 1;
}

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
  if (syllableCount(e.pinyin) < len) return false;
  return foldsAll(fuzzy) || spellsUnfolded(e, fuzzy, spelledKey);
}

// The user-list words of a span under the current list, in list order. False when no user
// key even begins with the span's key, so no longer span from the same start can match.
bool userMatches(const Dictionary& dict, size_t len, const FuzzyOptions& fuzzy, Scratch& s) {
  s.userMatches.clear();
  const std::vector<Dictionary::Item>& items = dict.userItems;
  size_t i = firstWithKey(items, s.key);
  if (i == items.size() || !keyAt(items, i).starts_with(s.key)) return false;
  for (; i < items.size() && keyAt(items, i) == s.key; ++i) {
    WordView e = wordAt(items, i);
    // A word learned across an apostrophe (西安 for xi'an) is not read over fewer syllables.
    if (e.type == kTypeLearned && syllableCount(e.pinyin) > len &&
        needsApostrophe(dict.syllables, e.pinyin))
      continue;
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
void cutByRank(std::vector<Edge>& edges, Scratch& s) {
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
               const FuzzyOptions& fuzzy, Scratch& s) {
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
    edge.id = s.seams.nextId();
  }
}

// The best kMaxEdges edges of a start position over its spans of at most maxLen syllables,
// in keptBefore order.
void mergeSpans(const std::array<std::shared_ptr<Span>, kMaxSpan>& spans, size_t maxLen,
                Scratch& s) {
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
                       const Scratch& s) {
  if (lat.n == 0 || !sameSources(lat, dict, fuzzy)) return 0;
  size_t k = 0;
  size_t n = std::min(lat.n, s.folded.size());
  while (k < n && lat.typed[k] == s.typed[k] && lat.folded[k] == s.folded[k] &&
         lat.spelled[k] == s.spelled[k])
    ++k;
  return k;
}

// Brings the spans and edge lists up to the syllables in the scratch and returns the first
// position whose nodes must be searched again (the positions before it keep theirs).
size_t updateLattice(const Dictionary& dict, const FuzzyOptions& fuzzy, Lattice& lat, Scratch& s) {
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
      s.userMatches.clear();
      if (userAlive && !s.key.empty()) userAlive = userMatches(dict, len, fuzzy, s);
      bool whole = from == 0 && to == n;
      bool keep = slot->built && to <= shared && (slot->whole == whole || !slot->wholeMatters) &&
                  sameUserWords(*slot, s.userMatches);
      if (keep) continue;
      bool hadEdges = len <= oldMaxLen && !slot->edges.empty();
      if (slot.use_count() > 1) slot = std::make_shared<Span>();  // left to the others
      buildSpan(dict, *slot, from, len, whole, fuzzy, s);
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
  lat.n = n;
  return dirty;
}

// The weights of a seam's word pair and of its characters: the model's probabilities, when
// loaded, put the words on another scale.
float pairWeight(const Dictionary& dict) {
  return SentenceScorer(dict).pairWeight();
}

float charSeamWeight(const Dictionary& dict) {
  return SentenceScorer(dict).charSeamWeight();
}

// The pair counts a seam onto the edge reads, fetched once, and the highest bonus any seam
// onto it can earn (a bound: finding the highest count would cost more than it saves).
const PairCounts::Group& groupOf(const Dictionary& dict, const Edge& e) {
  if (e.groupFetched) return e.group;
  e.groupFetched = true;
  if (dict.languageModel.empty()) {
    e.pairBound = dict.wordPairs.maxBefore(e.wordKey);
    e.tripleBound = dict.wordPairs.hasTriples() ? dict.wordPairs.maxTripleBefore(e.wordKey) : 0.0f;
    e.bonusBound = pairWeight(dict) * e.pairBound + kTripleWeight * e.tripleBound;
  } else {
    // The model scores every seam; the word-pair table is not asked.
    e.pairBound = 0.0f;
    e.tripleBound = 0.0f;
    e.bonusBound = e.liftHigh;
  }
  if (dict.pairFreqs.empty() || e.firstChar.empty() || e.firstSyl.empty()) return e.group;
  e.group = dict.pairFreqs.group(e.firstChar, 'L', e.firstSyl);
  if (!e.group.valid || e.group.begin != e.group.end) {
    e.charBound = charSeamWeight(dict);
    e.bonusBound += e.charBound;
  }
  return e.group;
}

// The bonus of the characters on either side of a seam.
float charSeamAt(const Dictionary& dict, const Edge& prev, const Edge& next) {
  if (dict.pairFreqs.empty() || next.firstChar.empty() || next.firstSyl.empty() ||
      prev.lastChar.empty())
    return 0.0f;
  const PairCounts::Group& g = groupOf(dict, next);
  if (g.valid && g.begin == g.end) return 0.0f;
  if (g.valid && prev.lastPacked)
    return SentenceScorer::seamBonus(PairCounts::countIn(g, prev.lastCode));
  return SentenceScorer(dict).charSeam(prev.lastChar, next.firstChar, next.firstSyl);
}

bool startsPairs(const Dictionary& dict, const Edge& e) {
  if (!e.startsFetched) {
    e.startsFetched = true;
    e.startsPairs = dict.wordPairs.startsPairs(e.wordKey);
  }
  return e.startsPairs;
}

// The seam bonus between a word and the next: its characters' and, for a pair of words that
// often stand together, how much likelier the next word is after this one.
float seamAt(const Dictionary& dict, const Edge& prev, const Edge& next) {
  groupOf(dict, next);  // sets its pair bound
  const SentenceScorer scorer(dict);
  float chars = charSeamAt(dict, prev, next);
  // Most words begin or end no listed pair: the table is not even asked then.
  float pairs = next.pairBound > 0 && startsPairs(dict, prev)
                    ? scorer.pair(prev.wordKey, next.wordKey)
                    : 0.0f;
  return scorer.seam(chars, pairs);
}

float SeamMemo::add(const Dictionary& dict, const Edge& prev, const Edge& next, uint64_t key) {
  float bonus = seamAt(dict, prev, next);
  if (used_ >= kSlots / 2) clear();
  size_t i = slotOf(key);
  while (slots_[i].key != 0) i = (i + 1) & (kSlots - 1);
  slots_[i] = Slot{key, bonus};
  ++used_;
  return bonus;
}

bool byScore(const Node& a, const Node& b) {
  return a.score > b.score;
}

// Gives each node of a position the class of its last word, so that the seam bonus onto one
// edge is computed once per word rather than once per node.
// Classes are numbered in the order their words first come; a small table by word number
// finds a node's class without comparing it with every class before.
void classify(const std::vector<Node>& nodes, std::vector<uint8_t>& classes, Scratch& s) {
  static_assert(kBeam < kNoClass && 2 * kBeam <= kClassSlots);
  s.classWords.clear();
  s.classSlots.fill(kNoClass);
  classes.resize(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Edge* e = nodes[i].edge;
    classes[i] = kNoClass;
    if (!e) continue;
    size_t slot = static_cast<size_t>(e->wordKey) & (kClassSlots - 1);
    for (;; slot = (slot + 1) & (kClassSlots - 1)) {
      uint8_t c = s.classSlots[slot];
      if (c == kNoClass) {
        c = static_cast<uint8_t>(s.classWords.size());
        s.classSlots[slot] = c;
        s.classWords.push_back(e);
        classes[i] = c;
        break;
      }
      const Edge* r = s.classWords[c];
      if (r->wordKey == e->wordKey && r->entry.word == e->entry.word) {
        classes[i] = c;
        break;
      }
    }
  }
}

// The triple history of each node of a position: its last word and the one before it, when
// some word triple begins with them.
void findHistories(const Dictionary& dict, const Lattice& lat, size_t p,
                   std::vector<uint64_t>& histories) {
  const std::vector<Node>& nodes = lat.nodes[p];
  histories.assign(nodes.size(), 0);
  if (!dict.wordPairs.hasTriples()) return;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Edge* last = nodes[i].edge;
    if (!last || last->from == 0) continue;
    const Edge* before = lat.nodes[last->from][nodes[i].prevIndex].edge;
    if (before) histories[i] = dict.wordPairs.tripleHistory(before->wordKey, last->wordKey);
  }
}

// Slack on a seam bound when it is compared with a score: the bound and the bonuses it
// bounds are summed in other orders, so their floats may differ in the last bits.
constexpr float kBoundSlack = 1e-3f;

// What a seam from a node can use beyond the characters' counts.
constexpr uint8_t kPairSeam = 1;    // its last word begins some word pair
constexpr uint8_t kTripleSeam = 2;  // its last two words begin some triple

void findSeamKinds(const Dictionary& dict, const std::vector<Node>& nodes,
                   const std::vector<uint64_t>& histories, std::vector<uint8_t>& kinds) {
  kinds.assign(nodes.size(), 0);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].edge && startsPairs(dict, *nodes[i].edge)) kinds[i] |= kPairSeam;
    if (histories[i] != 0) kinds[i] |= kTripleSeam;
  }
}

// Moves the entry at i of a max-heap of pending scores down to its place.
void siftDown(std::vector<Pending>& heap, size_t i) {
  Pending moving = heap[i];
  for (;;) {
    size_t child = 2 * i + 1;
    if (child >= heap.size()) break;
    if (child + 1 < heap.size() && heap[child + 1].score > heap[child].score) ++child;
    if (heap[child].score <= moving.score) break;
    heap[i] = heap[child];
    i = child;
  }
  heap[i] = moving;
}

// What the first (last) character of a word at the start (end) of the input adds.
float clauseLift(const Dictionary& dict, const Edge& e, ClauseSide side) {
  if (!e.liftsFetched) {
    e.liftsFetched = true;
    const SentenceScorer scorer(dict);
    e.startLift = scorer.clauseStart(e.firstChar);
    e.endLift = scorer.clauseEnd(e.lastChar);
  }
  return side == ClauseSide::Start ? e.startLift : e.endLift;
}

// The beam-th best score the incoming edges give before seam bonuses (and with the least any
// seam adds), or -infinity when fewer nodes arrive: at least beam nodes score that much, so
// none below it is kept.
float seedFloor(const std::vector<Incoming>& in, size_t beam, Scratch& s) {
  size_t total = 0;
  for (const Incoming& x : in) total += x.nodes->size();
  if (total < beam) return -std::numeric_limits<float>::infinity();
  // A merge of the edges' score lists, each best first since the nodes are.
  std::vector<Pending>& heap = s.pending;
  heap.clear();
  for (uint32_t j = 0; j < in.size(); ++j)
    heap.push_back(
        Pending{in[j].nodes->front().score + in[j].edge->logp + in[j].extra + in[j].low, j, 0});
  for (size_t i = heap.size() / 2; i-- > 0;) siftDown(heap, i);
  float floor = 0.0f;
  for (size_t k = 0; k < beam; ++k) {
    Pending& top = heap.front();
    floor = top.score;
    const Incoming& x = in[top.edge];
    if (++top.node < x.nodes->size()) {
      top.score = (*x.nodes)[top.node].score + x.edge->logp + x.extra + x.low;
    } else {
      top = heap.back();
      heap.pop_back();
    }
    if (!heap.empty()) siftDown(heap, 0);
  }
  return floor;
}

// Keeps the beam best nodes of a position, best first (equal scores in arrival order).
void prune(std::vector<Node>& nodes, size_t beam) {
  std::stable_sort(nodes.begin(), nodes.end(), byScore);
  if (nodes.size() > beam) nodes.resize(beam);
}

// Adds a kept node's score to the heap of the best beam and raises the floor to the lowest of
// them once there are beam: no node below that can be among the kept.
void raiseFloor(std::vector<float>& best, size_t beam, float score, float& floor) {
  auto greater = std::greater<float>();
  if (best.size() < beam) {
    best.push_back(score);
    std::push_heap(best.begin(), best.end(), greater);
  } else if (score > best.front()) {
    std::pop_heap(best.begin(), best.end(), greater);
    best.back() = score;
    std::push_heap(best.begin(), best.end(), greater);
  }
  if (best.size() == beam) floor = std::max(floor, best.front());
}

// Sets memo[c] for each seam asked onto next: the kept ones first, while the word pairs of the
// others are fetched, then those worked out.
void fillSeams(const Dictionary& dict, const Edge& next, float* memo, Scratch& s) {
  s.unknownSeams.clear();
  for (const AskedSeam& a : s.asked) {
    const float* kept = s.seams.find(SeamMemo::keyOf(*a.prev, next));
    if (kept != nullptr) {
      memo[a.cls] = *kept;
      continue;
    }
    s.unknownSeams.push_back(a);
    if (next.pairBound > 0 && startsPairs(dict, *a.prev))
      dict.wordPairs.prefetchPair(a.prev->wordKey, next.wordKey);
  }
  for (const AskedSeam& a : s.unknownSeams)
    memo[a.cls] = s.seams.add(dict, *a.prev, next, SeamMemo::keyOf(*a.prev, next));
}

// Finds the nodes of position t from the final nodes before it: every searched edge ending
// at t extends every node of its start, start by start and edge by edge in list order.
void searchPosition(const Dictionary& dict, Lattice& lat, size_t t, Scratch& s) {
  s.incoming.clear();
  const SentenceScorer scorer(dict);
  const bool modelled = scorer.trigramModel();
  for (size_t p = t > kMaxSpan ? t - kMaxSpan : 0; p < t; ++p) {
    const std::vector<Node>& here = lat.nodes[p];
    if (here.empty()) continue;
    std::vector<uint8_t>& classes = lat.lastClasses[p];
    if (classes.size() != here.size()) classify(here, classes, s);
    std::vector<uint64_t>& histories = lat.histories[p];
    std::vector<uint8_t>& kinds = lat.seamKinds[p];
    if (modelled) {
      // The model scores every seam itself: no word pair or triple is looked up.
      histories.assign(here.size(), 0);
      kinds.assign(here.size(), 0);
    } else {
      if (histories.size() != here.size()) findHistories(dict, lat, p, histories);
      if (kinds.size() != here.size()) findSeamKinds(dict, here, histories, kinds);
    }
    // The edges searched from p that end at t, in their span's order.
    for (const KeptEdge& k : lat.kept[p]) {
      if (k.to != t) continue;
      const Edge& e = *k.edge;
      float start = p == 0 ? clauseLift(dict, e, ClauseSide::Start) : 0.0f;
      groupOf(dict, e);
      s.incoming.push_back(
          Incoming{&e, &here, &classes, &histories, &kinds, start, modelled ? e.liftLow : 0.0f});
    }
  }
  std::vector<Node>& target = lat.nodes[t];
  target.clear();
  lat.lastClasses[t].clear();
  lat.histories[t].clear();
  lat.seamKinds[t].clear();
  const size_t beam = modelled ? kModelBeam : kBeam;
  float floor = seedFloor(s.incoming, beam, s);
  s.best.clear();
  for (const Incoming& in : s.incoming) {
    const Edge& e = *in.edge;
    const std::vector<Node>& here = *in.nodes;
    groupOf(dict, e);
    if (s.memo.size() < here.size()) {
      s.memo.resize(here.size());
      s.memoEdge.resize(here.size(), 0);
    }
    uint64_t edgeNumber = ++s.edgeCount;
    // The most a seam from a node of each kind can add, with the slack: most nodes' last words
    // begin no word pair and no triple, and a node that cannot reach the floor is not asked.
    float pairReach = e.pairBound > 0 ? pairWeight(dict) * e.pairBound : 0.0f;
    float tripleReach = e.tripleBound > 0 ? kTripleWeight * e.tripleBound : 0.0f;
    float base = e.charBound + kBoundSlack + (modelled ? e.liftHigh : 0.0f);
    const std::array<float, 4> reach = {base, base + pairReach, base + tripleReach,
                                        base + pairReach + tripleReach};
    // Read through plain pointers: the pushes onto the target would make the compiler load
    // every vector's bounds again on each node.
    const Node* nodes = here.data();
    const uint8_t* kinds = in.seamKinds->data();
    const uint8_t* classes = in.classes->data();
    const uint64_t* histories = in.histories->data();
    float* memo = s.memo.data();
    uint64_t* memoEdge = s.memoEdge.data();
    const float logp = e.logp;
    const float extra = in.extra;
    const float bound = e.bonusBound + kBoundSlack;
    const auto count = static_cast<uint32_t>(here.size());
    // The nodes are best first: the edge stops at the first one that cannot reach the floor.
    // The nodes that may reach it are listed first, with the seams they ask (one per class of
    // their last words), so that the memory of all the seams is fetched at once.
    s.asked.clear();
    s.reaching.clear();
    for (uint32_t i = 0; i < count; ++i) {
      const Node& node = nodes[i];
      float score = node.score + logp + extra;
      if (score + bound < floor) break;
      if (!node.edge) {
        s.reaching.push_back(i);
        continue;
      }
      if (score + reach[kinds[i]] < floor) continue;
      s.reaching.push_back(i);
      uint8_t c = classes[i];
      if (e.tripleBound > 0 && histories[i] != 0)
        dict.wordPairs.prefetchTriple(histories[i], e.wordKey);
      if (memoEdge[c] == edgeNumber) continue;
      memoEdge[c] = edgeNumber;
      s.asked.push_back(AskedSeam{node.edge, c});
      s.seams.prefetch(SeamMemo::keyOf(*node.edge, e));
    }
    fillSeams(dict, e, memo, s);
    for (uint32_t i : s.reaching) {
      const Node& node = nodes[i];
      float score = node.score + logp + extra;
      if (node.edge) {
        score += memo[classes[i]];
        if (e.tripleBound > 0 && histories[i] != 0) score += scorer.triple(histories[i], e.wordKey);
      }
      LanguageModel::State after;
      if (modelled) {
        // Under the model a seam may cost: the floor rises with the best scores found, so
        // that the nodes no seam can lift to it are neither scored nor sorted.
        if (score + e.liftHigh + kBoundSlack < floor) continue;
        score += s.lifts.lift(scorer, node.lm, e, after);
        if (score < floor) continue;
        target.push_back(Node{score, i, &e, after});
        raiseFloor(s.best, beam, score, floor);
        continue;
      }
      if (score >= floor) target.push_back(Node{score, i, &e, after});
    }
  }
  prune(target, beam);
}

// Searches the positions from dirty on; the nodes before it are those of the last call.
void search(const Dictionary& dict, Lattice& lat, size_t dirty, Scratch& s) {
  size_t n = lat.n;
  lat.nodes.resize(n + 1);
  lat.lastClasses.resize(n + 1);
  lat.histories.resize(n + 1);
  lat.seamKinds.resize(n + 1);
  for (size_t t = dirty; t <= n; ++t) searchPosition(dict, lat, t, s);
}

// What a path's last character gains from its first: some clauses are framed (当 ... 时).
float frameLift(const Dictionary& dict, const Lattice& lat, const Node& final) {
  const Edge& lastEdge = *final.edge;
  if (lastEdge.from == 0 || lastEdge.lastChar.empty()) return 0.0f;
  const Node* node = &final;
  while (node->edge->from != 0) node = &lat.nodes[node->edge->from][node->prevIndex];
  return SentenceScorer(dict).frame(node->edge->firstChar, lastEdge.lastChar);
}

// The final nodes best first once the last word of each has its clause-end and frame lifts.
void rankFinals(const Dictionary& dict, const Lattice& lat, Scratch& s) {
  const std::vector<Node>& last = lat.nodes[lat.n];
  s.finals.clear();
  for (size_t i = 0; i < last.size(); ++i)
    s.finals.push_back(Final{last[i].score + clauseLift(dict, *last[i].edge, ClauseSide::End) +
                                 frameLift(dict, lat, last[i]),
                             static_cast<uint32_t>(i)});
  std::stable_sort(s.finals.begin(), s.finals.end(),
                   [](const Final& a, const Final& b) { return a.score > b.score; });
}

void extract(const Dictionary& dict, const Lattice& lat, size_t limit, Scratch& s,
             std::vector<Candidate>& out) {
  const std::vector<Node>& last = lat.nodes[lat.n];
  if (last.empty()) return;
  rankFinals(dict, lat, s);
  size_t k = std::min(last.size(), limit);
  std::unordered_set<std::string>& produced = s.produced;
  produced.clear();
  for (size_t r = 0; r < k; ++r) {
    s.path.clear();
    const Node* node = &last[s.finals[r].index];
    float score = s.finals[r].score;
    while (node->edge) {
      s.path.push_back(node->edge);
      if (node->edge->from == 0) break;
      node = &lat.nodes[node->edge->from][node->prevIndex];
    }
    std::reverse(s.path.begin(), s.path.end());
    Candidate c;
    bool hasName = false;
    bool hasLearned = false;
    uint16_t syllables = 0;
    for (const Edge* e : s.path) {
      c.word += e->entry.word;
      if (!c.pinyin.empty()) c.pinyin += ' ';
      c.pinyin += e->entry.pinyin;
      hasName |= e->entry.type == kTypeName;
      hasLearned |= e->entry.type == kTypeLearned;
      syllables = static_cast<uint16_t>(syllables + syllableCount(e->entry.pinyin));
      c.sylEnds.push_back(syllables);
    }
    if (c.word.empty() || !produced.insert(c.word).second) continue;
    c.freq = 0;
    c.lastUsed = 0;
    c.cat = 0;
    c.type = hasName ? kTypeName : hasLearned ? kTypeLearned : kTypeWord;
    c.score = score;
    out.push_back(std::move(c));
  }
}

// Normalizes a segmentation into the scratch.
void normalizeInto(const Segmentation& syls, const FuzzyOptions& fuzzy, Scratch& s) {
  bool unfolded = !foldsAll(fuzzy);
  s.folded.resize(syls.size());
  s.spelled.resize(syls.size());
  s.typed.assign(syls.begin(), syls.end());
  for (size_t i = 0; i < syls.size(); ++i) {
    s.folded[i] = normalizeSyllable(syls[i], kFoldAll);
    s.spelled[i] = unfolded ? normalizeSyllable(syls[i], fuzzy) : std::string();
  }
}

// Makes a lattice the copy of another, the spans shared rather than copied. Its own spans,
// unless the other shares them, are retired first: the second segmentation reads the same
// syllables again on later keys.
void copyLattice(const Dictionary& dict, const FuzzyOptions& fuzzy, Lattice& to,
                 const Lattice& from, Scratch& s) {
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

// The lattice for the segmentation in the scratch. The first takes the one sharing the most
// leading syllables with it. The second takes the best of the others, or a copy of the first's
// made over the one of them used least lately when that shares enough more: the second reading
// mostly differs from the first in its last syllables only (xi an for xian), and the first's
// lattice is left as the first left it, so that the next key finds it so. The others keep second
// readings that differ early on (zeng ji a for zeng jia), which typing on often brings back.
Lattice& latticeFor(const Dictionary& dict, const FuzzyOptions& fuzzy, std::span<Lattice> lattices,
                    const Lattice* first, Scratch& s) {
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

// Decodes one segmentation; returns the lattice it used.
const Lattice* decodeFromSyls(const Dictionary& dict, const Segmentation& syls,
                              const FuzzyOptions& fuzzy, std::span<Lattice> lattices,
                              const Lattice* first, Scratch& s, std::vector<Candidate>& out,
                              size_t limit) {
  if (syls.empty()) return nullptr;
  normalizeInto(syls, fuzzy, s);
  s.retired.follow(dict, fuzzy);
  s.seams.follow(dict, fuzzy);
  s.rowLogProbs.follow(dict, fuzzy);
  s.lifts.follow(dict.languageModel);
  Lattice& lat = latticeFor(dict, fuzzy, lattices, first, s);
  size_t dirty = updateLattice(dict, fuzzy, lat, s);
  search(dict, lat, dirty, s);
  extract(dict, lat, limit, s, out);
  return &lat;
}

}  // namespace

// The lattices of the first and the second segmentation of the input, and of second ones that
// may come back.
struct SentenceDecoder::State {
  std::array<Lattice, 4> lattices;
  Scratch scratch;
};

SentenceDecoder::SentenceDecoder() : state_(std::make_unique<State>()) {}
SentenceDecoder::~SentenceDecoder() = default;
SentenceDecoder::SentenceDecoder(SentenceDecoder&&) noexcept = default;
SentenceDecoder& SentenceDecoder::operator=(SentenceDecoder&&) noexcept = default;

void Dictionary::decodeSentence(const std::string& input, const FuzzyOptions& fuzzy,
                                std::vector<Candidate>& out, size_t limit) const {
  SentenceDecoder fresh;
  decodeSentence(input, fuzzy, fresh, out, limit);
}

void Dictionary::decodeSentence(const std::string& input, const FuzzyOptions& fuzzy,
                                SentenceDecoder& decoder, std::vector<Candidate>& out,
                                size_t limit) const {
  decodeSentence(segmentForInput(input, 3), fuzzy, decoder, out, limit);
}

void Dictionary::decodeSentence(const Segmentations& segs, const FuzzyOptions& fuzzy,
                                SentenceDecoder& decoder, std::vector<Candidate>& out,
                                size_t limit) const {
  out.clear();
  if (segs.empty()) return;
  SentenceDecoder::State& st = decoder.state();
  std::vector<Candidate> work;
  const Lattice* first =
      decodeFromSyls(*this, segs[0], fuzzy, st.lattices, nullptr, st.scratch, work, limit);
  if (segs.size() > 1) {
    size_t firstCount = work.size();
    decodeFromSyls(*this, segs[1], fuzzy, st.lattices, first, st.scratch, work, kSecondLimit);
    size_t extra = segs[1].size() > segs[0].size() ? segs[1].size() - segs[0].size() : 0;
    float penalty = SentenceScorer::secondPenalty(extra);
    for (size_t i = firstCount; i < work.size(); ++i) work[i].score -= penalty;
  }
  if (work.empty()) return;
  std::stable_sort(work.begin(), work.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  std::unordered_set<std::string> seen;
  for (Candidate& c : work) {
    if (out.size() >= limit) break;
    if (seen.insert(c.word).second) out.push_back(std::move(c));
  }
}

float Dictionary::transitionBonus(const std::string& prevLastChar, const std::string& curFirstChar,
                                  const std::string& curFirstSyl) const {
  if (pairFreqs.empty() || prevLastChar.empty() || curFirstChar.empty() || curFirstSyl.empty())
    return 0.0f;
  return SentenceScorer::seamBonus(pairFreq(curFirstChar, 'L', prevLastChar, curFirstSyl));
}

}  // namespace kavri
