#include "core/convert/syllable_graph.h"

#include <algorithm>
#include <array>
#include <functional>

#include "core/convert/input_segmentation.h"

namespace kavri::convert {

namespace {

constexpr float kBadPiecePenalty = -6;  // a piece a reading takes against the rules
// Readings searched for one that uses every letter as syllables, when the best does not.
constexpr int kCompleteReadings = 8;

// Whether the syllable at [pos, pos + size) of n letters may stand there: interjections only
// as the whole block, a, e, o also inside it.
bool acceptableAt(std::string_view piece, size_t pos, size_t n) {
  if (std::find(kInterj.begin(), kInterj.end(), piece) == kInterj.end()) return true;
  if (pos == 0 && piece.size() == n) return true;
  char c = piece[0];
  return piece.size() == 1 && (c == 'a' || c == 'e' || c == 'o') && pos > 0 && pos + 1 < n;
}

constexpr int kEnumStepBudget = 20000;  // nodes one enumeration of the splits may visit

constexpr bool shortVowelFirst(std::string_view z) {
  return !z.empty() && z.size() <= 3 && (z[0] == 'a' || z[0] == 'e' || z[0] == 'o');
}

// What a piece is, for the enumeration of the splits.
constexpr uint8_t kSyllable = 1;
constexpr uint8_t kZeroInitial = 2;  // a syllable without initial (a, ai, an ...)
constexpr uint8_t kAcceptable = 4;   // a syllable it may be where it stands

uint8_t kindOf(std::string_view piece, bool syllable, bool acceptable) {
  uint8_t kind = 0;
  if (syllable) kind |= kSyllable;
  if (acceptable) kind |= kAcceptable;
  if (shortVowelFirst(piece) && std::find(kZero.begin(), kZero.end(), piece) != kZero.end())
    kind |= kZeroInitial;
  return kind;
}

// A path of the beam search: its score and its last piece, whose node leads back through
// the earlier pieces. Paths stay small to copy and rank; pieces are spelled out at the end.
struct Path {
  float score = 0;
  uint32_t node = 0;
};
struct PathNode {
  uint32_t parent;
  uint32_t begin;  // the piece [begin, end) of the block
  uint32_t end;
};

}  // namespace

SyllableGraph::SyllableGraph(const Dictionary& dict, std::string_view input)
    : syllables_(&dict.syllables),
      input_(input),
      systemStamp_(dict.systemItems.stamp()),
      sylFreqTotal_(dict.sylFreqTotal),
      sylFreqCount_(dict.sylFreqs.size()) {
  // A syllable typed as written (lue) scores what its stored form does.
  auto score = [&dict](const std::string& syl) {
    std::string_view stored = storedSpelling(syl);
    return stored == syl ? dict.sylCost(syl) : dict.sylCost(std::string(stored));
  };
  const SyllableSet& syllables = dict.syllables;
  // Without apostrophes the one block is all the letters: the splits read its pieces' kinds.
  oneBlock_ = input_.find('\'') == std::string::npos;
  for (std::string& letters : splitByApostrophe(input_)) {
    Block& block = blocks_.emplace_back();
    block.letters = std::move(letters);
    block.firstEdge = static_cast<uint32_t>(edges_.size());
    const std::string& text = block.letters;
    size_t n = text.size();
    block.edgeEnds.resize(n);
    if (oneBlock_) kinds_.assign(n, {});
    for (size_t i = 0; i < n; ++i) {
      // Each longer piece's code is the shorter one's and a letter.
      uint32_t code = 0;
      bool packs = true;
      for (size_t j = i + 1; j <= std::min(i + kMaxPiece, n); ++j) {
        std::string_view piece = std::string_view(text).substr(i, j - i);
        packs = packs && SyllableSet::packs(piece.back());
        code = packs ? SyllableSet::packedWith(code, piece.back()) : 0;
        bool syllable = packs ? syllables.containsPacked(code) : syllables.contains(piece);
        bool acceptable = syllable && acceptableAt(piece, i, n);
        if (oneBlock_) kinds_[i][j - i - 1] = kindOf(piece, syllable, acceptable);
        if (!syllable && j != n) continue;
        float v = kBadPiecePenalty;
        if (acceptable) v = score(std::string(piece));
        edges_.push_back(Edge{static_cast<uint32_t>(j), v});
      }
      block.edgeEnds[i] = static_cast<uint32_t>(edges_.size());
    }
  }
}

bool SyllableGraph::isFor(const Dictionary& dict, std::string_view input) const {
  return syllables_ == &dict.syllables && input_ == input &&
         systemStamp_ == dict.systemItems.stamp() && sylFreqTotal_ == dict.sylFreqTotal &&
         sylFreqCount_ == dict.sylFreqs.size();
}

// firstIsBest: the first reading scores strictly above the others. The beam keeps the best
// path to every node whatever its width, and a best path of its own score has prefixes that
// are strictly best where they end, so no narrower beam drops it.
Segmentations SyllableGraph::searchBlock(const Block& block, int maxCount,
                                         bool& firstIsBest) const {
  size_t n = block.letters.size();
  firstIsBest = true;
  if (n == 0) return {};
  size_t k = static_cast<size_t>(std::max(maxCount, 1));
  // A node is reached from at most kMaxPiece earlier ones, each holding at most k paths once
  // its own turn has come: the paths of all nodes fit one block, allocated once.
  size_t cap = kMaxPiece * k;
  std::vector<Path> paths((n + 1) * cap);
  std::vector<size_t> counts(n + 1, 0);
  auto pathsAt = [&](size_t i) { return paths.begin() + static_cast<long>(i * cap); };
  std::vector<PathNode> nodes{{0, 0, 0}};  // the root: no piece
  nodes.reserve(n * cap + 1);
  counts[0] = 1;
  auto higher = [](const Path& a, const Path& b) { return a.score > b.score; };
  for (size_t i = 0; i < n; ++i) {
    if (counts[i] != 0) {
      size_t e = i == 0 ? block.firstEdge : block.edgeEnds[i - 1];
      for (; e < block.edgeEnds[i]; ++e) {
        const Edge& edge = edges_[e];
        size_t j = edge.end;
        for (auto path = pathsAt(i); path != pathsAt(i) + static_cast<long>(counts[i]); ++path) {
          nodes.push_back({path->node, static_cast<uint32_t>(i), static_cast<uint32_t>(j)});
          pathsAt(j)[static_cast<long>(counts[j]++)] =
              Path{path->score + edge.score, static_cast<uint32_t>(nodes.size() - 1)};
        }
      }
    }
    if (counts[i + 1] > k) {
      auto following = pathsAt(i + 1);
      std::partial_sort(following, following + static_cast<long>(k),
                        following + static_cast<long>(counts[i + 1]), higher);
      counts[i + 1] = k;
    }
  }
  auto last = pathsAt(n);
  std::sort(last, last + static_cast<long>(counts[n]), higher);
  firstIsBest = counts[n] < 2 || last[0].score > last[1].score;
  Segmentations out;
  for (size_t i = 0; i < counts[n] && i < k; ++i) {
    Segmentation pieces;
    for (uint32_t v = last[static_cast<long>(i)].node; v != 0; v = nodes[v].parent)
      pieces.push_back(block.letters.substr(nodes[v].begin, nodes[v].end - nodes[v].begin));
    std::reverse(pieces.begin(), pieces.end());
    out.push_back(std::move(pieces));
  }
  return out;
}

Segmentation SyllableGraph::bestOfBlock(const Block& block) const {
  bool unused = true;
  Segmentations best = searchBlock(block, 1, unused);
  if (best.empty()) return {};
  auto complete = [&block](const Segmentation& seg) {
    size_t pos = 0;
    for (const std::string& piece : seg) {
      if (!acceptableAt(piece, pos, block.letters.size())) return false;
      pos += piece.size();
    }
    return true;
  };
  auto syllables = [this](const Segmentation& seg) {
    return std::all_of(seg.begin(), seg.end(),
                       [this](const std::string& p) { return syllables_->contains(p); });
  };
  if (syllables(best.front()) && complete(best.front())) return std::move(best.front());
  // As for the whole input: a half-typed block (teshu as one piece) never stands in for the
  // syllables it splits into.
  if (!splitsIntoSyllables(*syllables_, block.letters)) return std::move(best.front());
  Segmentations wider = searchBlock(block, kCompleteReadings, unused);
  for (Segmentation& seg : wider)
    if (syllables(seg) && complete(seg)) return std::move(seg);
  // As for the whole input: the wider search's first, which may break a tie otherwise.
  return wider.empty() ? std::move(best.front()) : std::move(wider.front());
}

Segmentations SyllableGraph::search(int maxCount, bool* firstIsBest) const {
  bool unused = true;
  bool& unique = firstIsBest ? *firstIsBest : unused;
  unique = true;
  if (blocks_.empty()) return {};
  if (blocks_.size() == 1) return searchBlock(blocks_.front(), maxCount, unique);
  // Blocks are always read by their single best, so the width asked for changes nothing.
  Segmentation joined;
  for (const Block& block : blocks_) {
    Segmentation best = bestOfBlock(block);
    if (best.empty()) return {};
    joined.insert(joined.end(), best.begin(), best.end());
  }
  return {joined};
}

Segmentations SyllableGraph::best(int maxCount, bool* firstIsBest) const {
  Segmentations segs = search(maxCount, firstIsBest);
  // A half-typed final piece costs less than two real syllables, so the beam prefers wan|glinga
  // to wang|lin|ga. When the letters do split into syllables, such readings come first: no
  // typed letter may be left over while a reading uses them all.
  auto complete = [this](const Segmentation& seg) { return readsAsSyllables(*syllables_, seg); };
  // With several blocks each was already read whole where it could be.
  if (segs.empty() || blocks_.size() != 1) return segs;
  // The decoder reads the first two: beside a full reading, one that leaves letters unread
  // (tiande as one piece) would take the place of a real alternative (li an for lian).
  if (complete(segs.front())) {
    std::stable_partition(segs.begin() + 1, segs.end(), complete);
    return segs;
  }
  if (!splitsIntoSyllables(*syllables_, blocks_.front().letters)) return segs;
  // Every width below kCompleteReadings searches the same beam here: its first reading holds.
  if (firstIsBest) *firstIsBest = *firstIsBest && maxCount <= kCompleteReadings;
  segs = search(std::max(maxCount, kCompleteReadings), nullptr);
  std::stable_partition(segs.begin(), segs.end(), complete);
  if (segs.size() > static_cast<size_t>(std::max(maxCount, 1)))
    segs.resize(static_cast<size_t>(std::max(maxCount, 1)));
  return segs;
}

// What one enumeration has learnt and may still spend. Nodes from which no split reaches the
// end (an input ending in a bare initial has only such nodes) are skipped once known, which
// changes no result; the step budget bounds the rest. The pieces tried from a node depend on
// the letters alone: they are worked out on its first visit, as a count and the lengths in
// the order tried, and every later visit walks just those.
struct SyllableGraph::Enumeration {
  const std::function<void(const std::vector<uint32_t>&)>& visit;
  int left;
  std::vector<bool> dead;
  // [0] = count + 1, 0 = not yet known; then the lengths, the preferred ones first.
  std::vector<std::array<uint8_t, kMaxPiece + 1>> pieces;
  std::vector<uint8_t> preferred;  // how many of a node's pieces come before the fallbacks
  std::vector<uint32_t> ends;
  size_t steps = 0;
};

bool SyllableGraph::is(size_t pos, size_t len, uint8_t kind) const {
  return (kinds_[pos][len - 1] & kind) != 0;
}

// A piece that reads as two syllables, one of them zero-initial (xian as xi + an).
bool SyllableGraph::splitsIntoZeroInitial(size_t pos, size_t len) const {
  for (size_t k = 1; k < len; ++k) {
    if (is(pos, k, kSyllable) && is(pos + k, len - k, kSyllable) &&
        (is(pos, k, kZeroInitial) || is(pos + k, len - k, kZeroInitial)))
      return true;
  }
  return false;
}

// The pieces tried from pos, longest first: a piece that reads as a syllable ends the search
// for shorter ones, unless it is zero-initial or splits into a zero-initial pair. The shorter
// ones are kept behind it as fallbacks, tried only when it strands the rest (jing|ong leaves
// no syllable for ong, jin|gong reads it all).
auto SyllableGraph::piecesFrom(size_t pos, Enumeration& e) const
    -> const std::array<uint8_t, kMaxPiece + 1>& {
  std::array<uint8_t, kMaxPiece + 1>& p = e.pieces[pos];
  if (p[0] != 0) return p;
  uint8_t count = 0;
  uint8_t preferred = 0;
  bool pruned = false;
  for (size_t len = std::min(kMaxPiece, kinds_.size() - pos); len >= 1; --len) {
    bool ok = is(pos, len, kAcceptable);
    if (ok) p[1 + count++] = static_cast<uint8_t>(len);
    if (!pruned) preferred = count;
    if (len == 1) break;
    if (is(pos, len, kZeroInitial) || splitsIntoZeroInitial(pos, len)) continue;
    if (ok) pruned = true;
  }
  p[0] = static_cast<uint8_t>(count + 1);
  e.preferred[pos] = preferred;
  return p;
}

void SyllableGraph::enumerate(size_t pos, Enumeration& e) const {
  if (e.left <= 0) return;
  size_t n = kinds_.size();
  if (pos == n) {
    --e.left;
    e.visit(static_cast<const std::vector<uint32_t>&>(e.ends));
    return;
  }
  if (e.dead[pos] || ++e.steps > kEnumStepBudget) return;
  int before = e.left;
  const std::array<uint8_t, kMaxPiece + 1>& pieces = piecesFrom(pos, e);
  auto tryPieces = [&](size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      e.ends.push_back(static_cast<uint32_t>(pos + pieces[k]));
      enumerate(pos + pieces[k], e);
      e.ends.pop_back();
    }
  };
  size_t preferredEnd = 1 + e.preferred[pos];
  tryPieces(1, preferredEnd);
  if (e.left == before && e.steps <= kEnumStepBudget) tryPieces(preferredEnd, pieces[0]);
  // Only a search that ran to its end proves the node dead.
  if (e.left == before && e.steps <= kEnumStepBudget) e.dead[pos] = true;
}

void SyllableGraph::forEachSplit(
    int maxCount, const std::function<void(const std::vector<uint32_t>&)>& visit) const {
  // An apostrophe is no syllable: no split reads past it.
  if (!oneBlock_) return;
  size_t n = kinds_.size();
  Enumeration e{visit, maxCount, std::vector<bool>(n + 1, false), {}, {}, {}, 0};
  e.pieces.assign(n + 1, {});
  e.preferred.assign(n + 1, 0);
  enumerate(0, e);
}

Segmentations SyllableGraph::splits(int maxCount) const {
  Segmentations out;
  const std::string& letters = lowered();
  forEachSplit(maxCount, [&](const std::vector<uint32_t>& ends) {
    Segmentation& seg = out.emplace_back();
    seg.reserve(ends.size());
    uint32_t begin = 0;
    for (uint32_t end : ends) {
      seg.push_back(letters.substr(begin, end - begin));
      begin = end;
    }
  });
  return out;
}

const std::string& SyllableGraph::lowered() const {
  static const std::string none;
  return blocks_.empty() || !oneBlock_ ? none : blocks_.front().letters;
}

Segmentations SyllableGraph::greedyReading() const {
  std::string t = lowerAscii(input_);
  if (t.empty()) return {};
  Segmentation seg;
  size_t n = t.size();
  size_t pos = 0;
  while (pos < n) {
    size_t taken = 0;
    for (size_t len = std::min(kMaxPiece, n - pos); len >= 1; --len) {
      std::string_view piece = std::string_view(t).substr(pos, len);
      if (syllables_->contains(piece) && acceptableAt(piece, pos, n)) {
        taken = len;
        break;
      }
    }
    if (taken == 0) {
      seg.push_back(t.substr(pos));
      break;
    }
    seg.push_back(t.substr(pos, taken));
    pos += taken;
  }
  return {seg};
}

SyllableGraph::TypingReadings SyllableGraph::typingReadings() const {
  TypingReadings r;
  bool firstIsBest = true;
  r.three = best(3, &firstIsBest);
  r.first = firstIsBest
                ? Segmentations(r.three.begin(), r.three.begin() + (r.three.empty() ? 0 : 1))
                : best(1);
  return r;
}

}  // namespace kavri::convert

namespace kavri {

Segmentations Dictionary::segmentForInput(const std::string& input, int maxCount,
                                          bool* firstIsBest) const {
  return convert::SyllableGraph(*this, input).best(maxCount, firstIsBest);
}

}  // namespace kavri
