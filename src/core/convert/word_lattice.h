// The word lattice of one segmentation: per start position its spans of syllables and the
// edges searched from there, with the search's nodes per position. It is kept from one call
// to the next and brought up to the new syllables by rebuilding only the spans that changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/convert/span_cache.h"

namespace kavri::convert {

class SeamMemo;

// The lattice and search state of one segmentation, kept from one call to the next.
struct Lattice {
  uint64_t lastUse = 0;  // when a segmentation last took it
  Sources sources;
  size_t n = 0;  // syllables searched; 0 when nothing is kept
  std::vector<std::string> folded;
  std::vector<std::string> spelled;  // in the user's own form, when a switch is off
  std::vector<std::string> typed;    // as typed
  std::vector<uint8_t> apostrophes;  // per syllable: whether one was typed before it (or empty)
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

// An edge's place in its span's order: its score, its spelling and where it was found.
struct EdgeRank {
  float logp;
  bool spelledOtherwise;
  uint32_t index;
};

// The work buffers of the lattice's update, kept only for their capacity, and the caches of
// what a span's rebuild reads again.
struct LatticeScratch {
  std::vector<std::string> folded;
  std::vector<std::string> spelled;
  std::vector<std::string> typed;
  std::vector<uint8_t> apostrophes;
  std::string key;
  std::string spelledKey;
  std::string typedKey;
  std::string sylKey;  // the typed syllables of the span, each closed by '
  // False once no system key begins with the span's key, so no longer span from the same
  // start has system words (their keys only grow).
  bool systemAlive = true;
  std::vector<WordView> userMatches;
  std::vector<KeptEdge> merged;
  std::vector<SpanHead> heads;    // of the spans being merged
  uint64_t latticeUses = 0;       // lattices taken so far, dating their uses
  std::vector<EdgeRank> ranks;    // of a span's edges, for its cut
  std::vector<Edge> building;     // a span's edges before its cut
  std::vector<Edge> rankedEdges;  // the edges that made the cut, swapped with those built
  RetiredSpans retired;
  RowLogProbs rowLogProbs;
};

// Normalizes a segmentation into the scratch; apostrophes: the number of letters before each
// apostrophe typed, in order.
void normalizeInto(const Segmentation& syls, std::span<const size_t> apostrophes,
                   const FuzzyOptions& fuzzy, LatticeScratch& s);

// The lattice for the segmentation in the scratch. The first takes the one sharing the most
// leading syllables with it. The second takes the best of the others, or a copy of the first's
// made over the one of them used least lately when that shares enough more: the second reading
// mostly differs from the first in its last syllables only (xi an for xian), and the first's
// lattice is left as the first left it, so that the next key finds it so. The others keep second
// readings that differ early on (zeng ji a for zeng jia), which typing on often brings back.
Lattice& latticeFor(const Dictionary& dict, const FuzzyOptions& fuzzy, std::span<Lattice> lattices,
                    const Lattice* first, LatticeScratch& s);

// Brings the spans and edge lists up to the syllables in the scratch and returns the first
// position whose nodes must be searched again (the positions before it keep theirs). The
// edges built are numbered by ids.
size_t updateLattice(const Dictionary& dict, const FuzzyOptions& fuzzy, Lattice& lat,
                     LatticeScratch& s, SeamMemo& ids);

}  // namespace kavri::convert
