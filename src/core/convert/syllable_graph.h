// The typed letters as a graph, built once per key: its nodes are the letter positions of
// each block between apostrophes (an apostrophe is a boundary every reading keeps), its
// edges the pieces a reading may take between two nodes, with their scores: the syllables,
// and, ending a block, its half-typed rest. Every consumer of the conversion reads its
// readings from here instead of splitting the letters again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/dict.h"

namespace kavri::convert {

class SyllableGraph {
 public:
  SyllableGraph() = default;
  SyllableGraph(const Dictionary& dict, std::string_view input);

  const std::string& input() const { return input_; }
  // Whether it was built of these letters over the syllable scores the dictionary has now.
  bool isFor(const Dictionary& dict, std::string_view input) const;

  // The best maxCount readings (at least one), best first. A reading that uses every letter
  // as syllables comes first whenever there is one. firstIsBest (optional) tells whether the
  // first scores strictly above every other searched: a search for the best alone then
  // gives the same one.
  Segmentations best(int maxCount, bool* firstIsBest = nullptr) const;

  // What the typing path reads: the best three for the sentence decoder, the best alone for
  // the word list and the initials. Only where the best ties with another reading may a
  // search for it alone pick another one, and only then is it searched again.
  struct TypingReadings {
    Segmentations three;
    Segmentations first;
  };
  TypingReadings typingReadings() const;

 private:
  struct Edge {
    uint32_t end;  // the node it leads to, in its block
    float score;
  };
  struct Block {
    std::string letters;
    uint32_t firstEdge = 0;          // into edges_, of its node 0
    std::vector<uint32_t> edgeEnds;  // per node: one past its last edge in edges_
  };

  // The beam search of one block, the best maxCount of its readings.
  Segmentations searchBlock(const Block& block, int maxCount, bool& firstIsBest) const;
  // The beam search of all blocks: the best of each block joined, when there are several.
  Segmentations search(int maxCount, bool* firstIsBest) const;

  const SyllableSet* syllables_ = nullptr;
  std::string input_;
  std::vector<Block> blocks_;
  std::vector<Edge> edges_;
  uint64_t systemStamp_ = 0;
  double sylFreqTotal_ = -1;
  size_t sylFreqCount_ = 0;
};

}  // namespace kavri::convert
