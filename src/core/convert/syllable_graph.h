// The typed letters as a graph, built once per key: its nodes are the letter positions of
// each block between apostrophes (an apostrophe is a boundary every reading keeps), its
// edges the pieces a reading may take between two nodes, with their scores: the syllables,
// and, ending a block, its half-typed rest. Every consumer of the conversion reads its
// readings from here instead of splitting the letters again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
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

  // Every split of the letters whose pieces are all syllables they may be where they stand,
  // in the order of the search (a longer piece first where it strands nothing), at most
  // maxCount: each given as the ends of its pieces in lowered(). None when an apostrophe
  // stands in the letters.
  void forEachSplit(int maxCount,
                    const std::function<void(const std::vector<uint32_t>&)>& visit) const;
  // The same splits spelled out.
  Segmentations splits(int maxCount) const;
  // The letters the splits read, lower case (empty with an apostrophe).
  const std::string& lowered() const;
  // The longest syllable that may stand at each place in turn, the rest as one piece where
  // none does: the reading of last resort.
  Segmentations greedyReading() const;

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

  static constexpr size_t kMaxPiece = 6;  // longest syllable in letters
  struct Enumeration;

  bool is(size_t pos, size_t len, uint8_t kind) const;
  bool splitsIntoZeroInitial(size_t pos, size_t len) const;
  const std::array<uint8_t, kMaxPiece + 1>& piecesFrom(size_t pos, Enumeration& e) const;
  void enumerate(size_t pos, Enumeration& e) const;

  // The beam search of one block, the best maxCount of its readings.
  Segmentations searchBlock(const Block& block, int maxCount, bool& firstIsBest) const;
  // The best reading of one block, one that reads all its letters as syllables wherever
  // there is one.
  Segmentation bestOfBlock(const Block& block) const;
  // The beam search of all blocks: the best of each block joined, when there are several.
  Segmentations search(int maxCount, bool* firstIsBest) const;

  const SyllableSet* syllables_ = nullptr;
  std::string input_;
  std::vector<Block> blocks_;
  std::vector<Edge> edges_;
  bool oneBlock_ = true;  // no apostrophe: the block is all the letters
  // Without apostrophes, per node and piece length: what the piece there is (kSyllable ...).
  std::vector<std::array<uint8_t, kMaxPiece>> kinds_;
  uint64_t systemStamp_ = 0;
  double sylFreqTotal_ = -1;
  size_t sylFreqCount_ = 0;
};

}  // namespace kavri::convert
