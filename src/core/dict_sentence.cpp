// The sentence decoder: a word lattice over the syllables of the composition, searched with
// a beam, scoring words by frequency and each seam between two words by how well the next
// word's first reading fits its left neighbour.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/dict.h"

namespace kavri {

namespace {

constexpr size_t kMaxSpan = 16;       // no word covers more syllables
constexpr size_t kMaxSystemSpan = 6;  // longer spans only from the user's own words
constexpr size_t kMaxEdges = 60;      // per start position
constexpr size_t kBeam = 64;          // nodes kept per position
constexpr size_t kSecondLimit = 6;    // results taken from the second segmentation
constexpr float kSecondPenalty = 0.4f;

struct Edge {
  size_t from;
  size_t to;
  WordView entry;  // items are not modified while a decode runs
  float logp;
  std::string_view firstChar;
  std::string_view lastChar;
  std::string_view firstSyl;
  // The first and last characters packed for the pair counts (valid when the flags are set).
  uint32_t firstCode;
  uint32_t lastCode;
  bool firstPacked;
  bool lastPacked;
};

struct EdgeRank {
  float logp;
  uint32_t index;
};

struct Node {
  float score;
  uint32_t prevIndex;  // in the nodes of edge->from, where the node came from
  const Edge* edge;
};

// Buffers of one decode, kept per thread so that a key press reuses their capacity instead
// of allocating the lattice afresh. Nothing in them survives from one call to the next.
struct Scratch {
  std::vector<std::vector<Edge>> edges;
  std::vector<std::vector<Node>> nodes;
  // Seam bonuses of one position: the bonus depends only on the previous word's last
  // character and the next word's first character and syllable, so it is computed once per
  // distinct pair of those instead of once per pair of node and edge.
  std::vector<const Edge*> lastNodes;  // edges of distinct last characters among the nodes
  std::vector<size_t> nodeChar;        // per node: index into lastNodes
  std::vector<const Edge*> heads;      // edges of distinct (first character, syllable)
  std::vector<size_t> edgeHead;        // per edge: index into heads
  std::vector<float> bonus;            // heads.size() x lastChars.size()
  std::vector<uint32_t> lastCodes;     // per last character: its packed code
  std::vector<char> lastPacked;        // per last character: whether it has one
  std::vector<std::string> folded;
  std::vector<std::string> spelled;
  std::string key;
  std::string spelledKey;
  std::vector<const Edge*> path;
  std::vector<uint64_t> lastKeys;          // per last character: its charKey
  std::vector<uint64_t> headKeys;          // per head: the charKey of its first character
  std::vector<std::string_view> headSyls;  // per head: its first syllable
  std::vector<EdgeRank> ranks;
  std::vector<Edge> kept;
  std::unordered_set<std::string> produced;
};

thread_local Scratch s_scratch;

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

// Score of a word placed on len input syllables of an n-syllable input.
float edgeScore(const WordView& e, size_t len, bool wholeInput) {
  float l = std::log10(static_cast<float>(e.freq) + 1.0f);
  float fl = static_cast<float>(len);
  float base;
  if (len <= 1) {
    base = 0.32f * l - 3.6f;
  } else {
    float g = std::clamp((l - 1.7f) / 3.3f, 0.0f, 1.1f);
    base = l + 1.5f * (fl - 1.0f) * g;
  }
  if (e.type == kTypeName) {
    base += 2.2f * fl + 1.2f;
    if (e.lastUsed <= 0 && !wholeInput) base -= 0.8f;
  } else if (e.type == kTypeLearned) {
    base += 2.2f * fl + 1.2f;
  }
  return base;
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

template <typename List>
void addEdges(const List& items, Scratch& s, size_t from, size_t len, size_t n,
              const FuzzyOptions& fuzzy, bool unfolded) {
  std::vector<Edge>& list = s.edges[from];
  for (size_t i = firstWithKey(items, s.key); i < items.size() && keyAt(items, i) == s.key; ++i) {
    WordView e = wordAt(items, i);
    if (syllableCount(e.pinyin) < len) continue;
    if (unfolded && !spellsUnfolded(e, fuzzy, s.spelledKey)) continue;
    bool whole = from == 0 && from + len == n;
    // The seam fields are filled in once the list is cut to its best edges.
    list.push_back(
        Edge{from, from + len, e, edgeScore(e, len, whole), {}, {}, {}, 0, 0, false, false});
  }
}

void buildLattice(const Dictionary& dict, const Segmentation& syls, const FuzzyOptions& fuzzy,
                  Scratch& s) {
  size_t n = syls.size();
  bool unfolded = !foldsAll(fuzzy);
  s.folded.resize(n);
  s.spelled.resize(n);
  for (size_t i = 0; i < n; ++i) {
    s.folded[i] = normalizeSyllable(syls[i], kFoldAll);
    if (unfolded) s.spelled[i] = normalizeSyllable(syls[i], fuzzy);
  }
  if (s.edges.size() < n) s.edges.resize(n);
  for (size_t i = 0; i < n; ++i) s.edges[i].clear();
  for (size_t from = 0; from < n; ++from) {
    s.key.clear();
    s.spelledKey.clear();
    for (size_t len = 1; len <= kMaxSpan && from + len <= n; ++len) {
      s.key += s.folded[from + len - 1];
      if (unfolded) s.spelledKey += s.spelled[from + len - 1];
      if (s.key.empty()) continue;
      addEdges(dict.userItems, s, from, len, n, fuzzy, unfolded);
      if (len <= kMaxSystemSpan) addEdges(dict.systemItems, s, from, len, n, fuzzy, unfolded);
    }
    std::vector<Edge>& list = s.edges[from];
    if (list.size() > kMaxEdges) {
      // Cut over small stand-ins: the same comparisons make the same moves, so the kept
      // edges come out in the order a cut over the edges themselves gives.
      std::vector<EdgeRank>& ranks = s.ranks;
      ranks.resize(list.size());
      for (size_t i = 0; i < list.size(); ++i)
        ranks[i] = EdgeRank{list[i].logp, static_cast<uint32_t>(i)};
      std::partial_sort(ranks.begin(), ranks.begin() + kMaxEdges, ranks.end(),
                        [](const EdgeRank& a, const EdgeRank& b) { return a.logp > b.logp; });
      s.kept.clear();
      for (size_t i = 0; i < kMaxEdges; ++i) s.kept.push_back(list[ranks[i].index]);
      list.swap(s.kept);
    }
    for (Edge& edge : list) {
      const WordView& e = edge.entry;
      edge.firstChar = firstCharOf(e.word);
      edge.lastChar = lastCharOf(e.word);
      edge.firstSyl = firstSylOf(e.pinyin);
      edge.firstPacked = packChar(edge.firstChar, edge.firstCode);
      edge.lastPacked = packChar(edge.lastChar, edge.lastCode);
    }
  }
}

bool byScore(const Node& a, const Node& b) {
  return a.score > b.score;
}

// A character compared by one integer: its packed code with a mark, or 0 when it has none
// (then the characters themselves are compared).
uint64_t charKey(bool packed, uint32_t code) {
  return packed ? (uint64_t{1} << 32) | code : 0;
}

// Index of the edge's last character in the distinct list, added when new.
size_t lastCharIndex(const Edge& e, Scratch& s) {
  uint64_t key = charKey(e.lastPacked, e.lastCode);
  for (size_t c = 0; c < s.lastKeys.size(); ++c) {
    if (s.lastKeys[c] != key) continue;
    if (key != 0 || s.lastNodes[c]->lastChar == e.lastChar) return c;
  }
  s.lastNodes.push_back(&e);
  s.lastKeys.push_back(key);
  return s.lastNodes.size() - 1;
}

// Index of the edge's first character and syllable in the distinct list, added when new.
size_t headIndex(const Edge& e, Scratch& s) {
  uint64_t key = charKey(e.firstPacked, e.firstCode);
  for (size_t h = 0; h < s.headKeys.size(); ++h) {
    if (s.headKeys[h] != key) continue;
    if (key == 0 && s.heads[h]->firstChar != e.firstChar) continue;
    if (s.headSyls[h] == e.firstSyl) return h;
  }
  s.heads.push_back(&e);
  s.headKeys.push_back(key);
  s.headSyls.push_back(e.firstSyl);
  return s.heads.size() - 1;
}

// Bonus of a seam whose pair of readings was counted f times.
float seamBonus(uint32_t f) {
  if (f == 0) return 0.0f;
  return std::min(1.0f, 0.22f * std::log10(static_cast<float>(f) + 1.0f));
}

// Fills the seam bonus table for the nodes and edges of one position. The pair counts of a
// word start are fetched once as a group; most groups are empty, leaving the row at 0.
void seamTable(const Dictionary& dict, const std::vector<Node>& here,
               const std::vector<Edge>& edges, Scratch& s) {
  s.lastNodes.clear();
  s.lastKeys.clear();
  s.nodeChar.resize(here.size());
  for (size_t i = 0; i < here.size(); ++i)
    s.nodeChar[i] = here[i].edge ? lastCharIndex(*here[i].edge, s) : 0;
  s.heads.clear();
  s.headKeys.clear();
  s.headSyls.clear();
  s.edgeHead.resize(edges.size());
  for (size_t j = 0; j < edges.size(); ++j) s.edgeHead[j] = headIndex(edges[j], s);
  size_t k = s.lastNodes.size();
  s.bonus.assign(s.heads.size() * k, 0.0f);
  if (dict.pairFreqs.empty()) return;
  for (size_t h = 0; h < s.heads.size(); ++h) {
    std::string_view first = s.heads[h]->firstChar;
    std::string_view syl = s.heads[h]->firstSyl;
    if (first.empty() || syl.empty()) continue;
    PairCounts::Group g = dict.pairFreqs.group(first, 'L', syl);
    if (g.valid && g.begin == g.end) continue;
    for (size_t c = 0; c < k; ++c) {
      const Edge& prev = *s.lastNodes[c];
      if (prev.lastChar.empty()) continue;
      s.bonus[h * k + c] = g.valid && prev.lastPacked
                               ? seamBonus(PairCounts::countIn(g, prev.lastCode))
                               : dict.transitionBonus(std::string(prev.lastChar),
                                                      std::string(first), std::string(syl));
    }
  }
}

void search(const Dictionary& dict, size_t n, Scratch& s) {
  if (s.nodes.size() < n + 1) s.nodes.resize(n + 1);
  for (size_t i = 0; i <= n; ++i) s.nodes[i].clear();
  s.nodes[0].push_back(Node{0.0f, 0, nullptr});
  for (size_t p = 0; p < n; ++p) {
    const std::vector<Node>& here = s.nodes[p];
    if (here.empty()) continue;
    const std::vector<Edge>& edges = s.edges[p];
    seamTable(dict, here, edges, s);
    size_t k = s.lastNodes.size();
    for (size_t j = 0; j < edges.size(); ++j) {
      const Edge& e = edges[j];
      std::vector<Node>& target = s.nodes[e.to];
      const float* row = s.bonus.data() + s.edgeHead[j] * k;
      for (size_t i = 0; i < here.size(); ++i) {
        const Node& node = here[i];
        float score = node.score + e.logp;
        if (node.edge) score += row[s.nodeChar[i]];
        target.push_back(Node{score, static_cast<uint32_t>(i), &e});
      }
    }
    std::vector<Node>& next = s.nodes[p + 1];
    if (next.size() > kBeam) {
      std::partial_sort(next.begin(), next.begin() + kBeam, next.end(), byScore);
      next.resize(kBeam);
    }
  }
}

void extract(size_t n, size_t limit, Scratch& s, std::vector<Candidate>& out) {
  std::vector<Node>& last = s.nodes[n];
  if (last.empty()) return;
  std::stable_sort(last.begin(), last.end(), byScore);
  size_t k = std::min(last.size(), limit);
  std::unordered_set<std::string>& produced = s.produced;
  produced.clear();
  for (size_t r = 0; r < k; ++r) {
    s.path.clear();
    const Node* node = &last[r];
    while (node->edge) {
      s.path.push_back(node->edge);
      if (node->edge->from == 0) break;
      node = &s.nodes[node->edge->from][node->prevIndex];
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
    c.score = last[r].score;
    out.push_back(std::move(c));
  }
}

void decodeFromSyls(const Dictionary& dict, const Segmentation& syls, const FuzzyOptions& fuzzy,
                    std::vector<Candidate>& out, size_t limit) {
  size_t n = syls.size();
  if (n == 0) return;
  Scratch& s = s_scratch;
  buildLattice(dict, syls, fuzzy, s);
  if (std::all_of(s.edges.begin(), s.edges.begin() + static_cast<std::ptrdiff_t>(n),
                  [](const std::vector<Edge>& l) { return l.empty(); }))
    return;
  search(dict, n, s);
  extract(n, limit, s, out);
}

}  // namespace

void Dictionary::decodeSentence(const std::string& input, const FuzzyOptions& fuzzy,
                                std::vector<Candidate>& out, size_t limit) const {
  out.clear();
  Segmentations segs = segmentForInput(input, 3);
  if (segs.empty()) return;
  std::vector<Candidate> work;
  decodeFromSyls(*this, segs[0], fuzzy, work, limit);
  if (segs.size() > 1) {
    size_t first = work.size();
    decodeFromSyls(*this, segs[1], fuzzy, work, kSecondLimit);
    for (size_t i = first; i < work.size(); ++i) work[i].score -= kSecondPenalty;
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
  return seamBonus(pairFreq(curFirstChar, 'L', prevLastChar, curFirstSyl));
}

}  // namespace kavri
