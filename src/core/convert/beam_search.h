// The beam search over a word lattice: the nodes of each position from the nodes before it,
// at most kBeam (kModelBeam under the word model) kept per position, and the final ranking of
// the whole-input paths into sentence candidates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/convert/seam_cache.h"
#include "core/convert/word_lattice.h"
#include "core/entry.h"

namespace kavri::convert {

inline constexpr size_t kClassSlots = 256;  // a position's table of its nodes' last words
inline constexpr uint8_t kNoClass = 0xFF;   // a node without a last word (the root)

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

// A seam a searched edge needs from the nodes of one class, with a node's last word.
struct AskedSeam {
  const Edge* prev;
  uint8_t cls;
};

// The search's work buffers, kept only for their capacity, and the seam caches it reads.
struct SearchScratch {
  std::vector<Incoming> incoming;
  std::vector<Pending> pending;
  std::vector<const Edge*> classWords;          // per class: an edge of its last word
  std::array<uint8_t, kClassSlots> classSlots;  // by word number: a class, or kNoClass
  std::vector<float> memo;                      // per class: the seam bonus onto an edge
  std::vector<uint64_t> memoEdge;               // per class: which edge its memo is for
  uint64_t edgeCount = 0;                       // edges met so far, numbering the memos
  std::vector<AskedSeam> asked;                 // the seams onto one edge, a class each
  std::vector<AskedSeam> unknownSeams;          // those not kept yet
  std::vector<uint32_t> reaching;               // the nodes that may reach the floor via one edge
  std::vector<const Edge*> path;
  std::vector<Final> finals;
  std::unordered_set<std::string> produced;
  SeamMemo seams;
  LiftCache lifts;
  std::vector<float> best;  // a min-heap of the beam's best scores of a position so far
};

// Searches the positions from dirty on; the nodes before it are those of the last call.
void search(const Dictionary& dict, Lattice& lat, size_t dirty, SearchScratch& s);

// Appends the best whole-input paths of the lattice as sentences, at most limit, best first
// and each text once.
void extract(const Dictionary& dict, const Lattice& lat, size_t limit, SearchScratch& s,
             std::vector<Candidate>& out);

}  // namespace kavri::convert
