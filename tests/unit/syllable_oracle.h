// The readings of typed letters as the splitters gave them before the syllable graph (beam
// searches over the letters, each call afresh), and a syllable inventory with made-up counts:
// the graph must answer exactly as these do (syllable_graph_test, syllable_graph_fuzz).
#pragma once

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/convert/input_segmentation.h"
#include "core/dict.h"
#include "splitter_oracle.h"

namespace kavri::test {

// Apostrophes: each block between them is read on its own as letters without one would be,
// its best reading alone when there are several blocks, joined.
inline Segmentations oracleReadings(const Dictionary& d, const std::string& input, int maxCount,
                                    bool* firstIsBest = nullptr) {
  if (input.find('\'') != std::string::npos) {
    std::vector<std::string> blocks = splitByApostrophe(input);
    if (blocks.size() == 1) return oracleReadings(d, blocks.front(), maxCount, firstIsBest);
    if (firstIsBest) *firstIsBest = true;
    if (blocks.empty()) return {};
    Segmentation joined;
    for (const std::string& block : blocks) {
      Segmentations best = oracleReadings(d, block, 1);
      if (best.empty()) return {};
      joined.insert(joined.end(), best.front().begin(), best.front().end());
    }
    return {joined};
  }
  auto cost = [&d](const std::string& syl) {
    std::string_view stored = storedSpelling(syl);
    return stored == syl ? d.sylCost(syl) : d.sylCost(std::string(stored));
  };
  auto complete = [&d](const Segmentation& s) { return convert::readsAsSyllables(d.syllables, s); };
  Segmentations segs = bestSegmentations(d.syllables, input, cost, maxCount, firstIsBest);
  if (segs.empty()) return segs;
  if (complete(segs.front())) {
    std::stable_partition(segs.begin() + 1, segs.end(), complete);
    return segs;
  }
  if (!convert::splitsIntoSyllables(d.syllables, input)) return segs;
  if (firstIsBest) *firstIsBest = *firstIsBest && maxCount <= 8;
  segs = bestSegmentations(d.syllables, input, cost, std::max(maxCount, 8));
  std::stable_partition(segs.begin(), segs.end(), complete);
  if (segs.size() > static_cast<size_t>(std::max(maxCount, 1)))
    segs.resize(static_cast<size_t>(std::max(maxCount, 1)));
  return segs;
}

// Loads the syllables of a file into dict with made-up counts, a few values shared by many
// syllables so that readings tie as they do with real counts; returns them. Empty when the
// file cannot be read.
inline std::vector<std::string> loadSyllablesWithCounts(Dictionary& dict, const std::string& path) {
  std::vector<std::string> syllables;
  if (!dict.syllables.load(path)) return syllables;
  std::ifstream in(path);
  const uint32_t counts[] = {10, 100, 100, 1000, 1000, 1000, 5000, 20000};
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    syllables.push_back(line);
    uint32_t c = counts[std::hash<std::string>()(line) % std::size(counts)];
    dict.sylFreqs[normalizeSyllable(line, {false, false})] = c;
    dict.sylFreqTotal += c;
  }
  return syllables;
}

}  // namespace kavri::test
