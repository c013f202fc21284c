#include "core/convert/word_keys.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace kavri::convert {

namespace {

constexpr int kRankedSplits = 32;
constexpr int kQueryKeySegs = 64;
constexpr FuzzyOptions kFoldNone{false, false};

// The key of a segmentation given as its pieces' ends, written over key (keyOfPieces without
// the ends, into a string that keeps its room).
void writeKeyOfPieces(std::string& key, std::string_view lowered, const std::vector<uint32_t>& ends,
                      const FuzzyOptions& fuzzy) {
  key.clear();
  uint32_t begin = 0;
  for (uint32_t end : ends) {
    appendNormalized(key, lowered.substr(begin, end - begin), fuzzy);
    begin = end;
  }
}

}  // namespace

LookupKey keysOf(const Segmentation& seg, const FuzzyOptions& fuzzy) {
  QueryKey folded = keyOfSegmentation(seg, kFoldAll);
  QueryKey spelled = foldsAll(fuzzy) ? folded : keyOfSegmentation(seg, fuzzy);
  return {std::move(folded), std::move(spelled), keyOfSegmentation(seg, kFoldNone)};
}

std::vector<LookupKey> spellingKeys(const SyllableGraph& graph, const SyllableSet& syllables,
                                    const FuzzyOptions& fuzzy) {
  std::vector<LookupKey> out;
  // Long inputs enumerate up to kQueryKeySegs splits on every key, most of them repeating a
  // key already listed: each split's keys are written into these first, and only a new one
  // is built with its ends. The few keys listed are compared one by one.
  std::string folded;
  std::string spelled;
  const std::string& lowered = graph.lowered();
  bool all = foldsAll(fuzzy);
  graph.forEachSplit(kQueryKeySegs, [&](const std::vector<uint32_t>& ends) {
    writeKeyOfPieces(folded, lowered, ends, kFoldAll);
    if (!all) writeKeyOfPieces(spelled, lowered, ends, fuzzy);
    const std::string& spelledKey = all ? folded : spelled;
    for (const LookupKey& k : out)
      if (k.folded.key == folded && k.spelled.key == spelledKey) return;
    LookupKey k;
    k.folded = keyOfPieces(lowered, ends, kFoldAll);
    k.spelled = all ? k.folded : keyOfPieces(lowered, ends, fuzzy);
    k.typed = keyOfPieces(lowered, ends, kFoldNone);
    out.push_back(std::move(k));
  });
  if (!out.empty()) return out;
  for (const Segmentation& seg : graph.greedyReading()) {
    LookupKey k;
    for (const std::string& piece : seg) {
      bool syl = syllables.contains(piece);
      k.folded.key +=
          syl ? normalizeSyllable(piece, kFoldAll) : normalizeHalfTyped(piece, kFoldAll);
      k.folded.ends.push_back(k.folded.key.size());
      k.spelled.key += syl ? normalizeSyllable(piece, fuzzy) : normalizeHalfTyped(piece, fuzzy);
      k.spelled.ends.push_back(k.spelled.key.size());
      k.typed.key += piece;
      k.typed.ends.push_back(k.typed.key.size());
    }
    if (!k.folded.key.empty()) out.push_back(std::move(k));
  }
  return out;
}

std::vector<LookupKey> rankedKeys(const Dictionary& dict, const SyllableGraph& graph,
                                  const FuzzyOptions& fuzzy) {
  Segmentations segs = graph.splits(kRankedSplits);
  std::vector<float> scores(segs.size());
  for (size_t i = 0; i < segs.size(); ++i) scores[i] = dict.splitScore(segs[i], fuzzy);
  std::vector<uint32_t> order(segs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return scores[a] > scores[b]; });
  // Nearly all splits give one key or two: the few listed are compared one by one, and the
  // typed form is built for a new key only.
  std::vector<LookupKey> out;
  bool all = foldsAll(fuzzy);
  for (uint32_t i : order) {
    QueryKey folded = keyOfSegmentation(segs[i], kFoldAll);
    QueryKey spelled = all ? QueryKey{} : keyOfSegmentation(segs[i], fuzzy);
    const std::string& spelledKey = all ? folded.key : spelled.key;
    auto same = [&](const LookupKey& o) {
      return o.folded.key == folded.key && o.spelled.key == spelledKey;
    };
    if (std::any_of(out.begin(), out.end(), same)) continue;
    if (all) spelled = folded;
    out.push_back({std::move(folded), std::move(spelled), keyOfSegmentation(segs[i], kFoldNone)});
  }
  return out;
}

}  // namespace kavri::convert
