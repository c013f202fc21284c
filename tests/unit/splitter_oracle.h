// The splitters of typed letters that the syllable graph replaced, kept as the tests' oracle:
// every segmentation (segmentAll), the best few under a per-syllable score searched with a
// beam (bestSegmentations), the greedy split (segmentSyllables), and the lookup keys made
// from them (queryKeys2). Each works afresh from the letters, with nothing shared with the
// graph but the syllable inventory and forEachSegmentation (which needsApostrophe uses too).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/pinyin.h"

namespace kavri {

using SyllableScore = std::function<float(const std::string&)>;
using SplitScore = std::function<float(const Segmentation&)>;

namespace splitter_detail {

inline constexpr size_t kMaxPiece = 6;         // longest syllable in letters
inline constexpr float kBadPiecePenalty = -6;  // a piece the beam search uses against the rules
inline constexpr int kQueryKeySegs = 64;       // segmentations queryKeys2 enumerates

// Whether the piece [pos, pos + len) of s may be a syllable there: interjections only as the
// whole input, a, e, o also inside it.
inline bool acceptable(const SyllableSet& syllables, const std::string& s, size_t pos, size_t len) {
  std::string piece = s.substr(pos, len);
  if (!syllables.contains(piece)) return false;
  if (!isInterjectionalSyllable(piece)) return true;
  if (pos == 0 && len == s.size()) return true;
  char c = s[pos];
  return len == 1 && (c == 'a' || c == 'e' || c == 'o') && pos > 0 && pos + len < s.size();
}

// A path of the beam: its score and its pieces' ends.
struct Path {
  float score = 0;
  std::vector<size_t> ends;
};

// The best maxCount splits of one block between apostrophes. firstIsBest: the first scores
// strictly above the others kept.
inline Segmentations segBlock(const SyllableSet& syllables, const std::string& block,
                              const SyllableScore& scoreOfSyllable, int maxCount,
                              bool& firstIsBest) {
  size_t n = block.size();
  firstIsBest = true;
  if (n == 0) return {};
  size_t k = static_cast<size_t>(std::max(maxCount, 1));
  std::vector<std::vector<Path>> at(n + 1);
  at[0].push_back({});
  auto higher = [](const Path& a, const Path& b) { return a.score > b.score; };
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j <= std::min(i + kMaxPiece, n) && !at[i].empty(); ++j) {
      bool syllable = syllables.contains(block.substr(i, j - i));
      if (!syllable && j != n) continue;
      float v = kBadPiecePenalty;
      if (syllable && acceptable(syllables, block, i, j - i))
        v = scoreOfSyllable(block.substr(i, j - i));
      for (const Path& path : at[i]) {
        Path next = path;
        next.score += v;
        next.ends.push_back(j);
        at[j].push_back(std::move(next));
      }
    }
    // The paths into i + 1 are complete once i is done: the best k go on (the order in which
    // they came decides among equals, as in the search this one stands for).
    std::vector<Path>& following = at[i + 1];
    if (following.size() > k) {
      std::partial_sort(following.begin(), following.begin() + static_cast<long>(k),
                        following.end(), higher);
      following.resize(k);
    }
  }
  std::vector<Path>& last = at[n];
  std::sort(last.begin(), last.end(), higher);
  firstIsBest = last.size() < 2 || last[0].score > last[1].score;
  Segmentations out;
  for (size_t i = 0; i < last.size() && i < k; ++i) {
    Segmentation pieces;
    size_t begin = 0;
    for (size_t end : last[i].ends) {
      pieces.push_back(block.substr(begin, end - begin));
      begin = end;
    }
    out.push_back(std::move(pieces));
  }
  return out;
}

}  // namespace splitter_detail

// Every split of the letters into syllables they may be where they stand, at most maxCount.
inline Segmentations segmentAll(const SyllableSet& syllables, const std::string& s, int maxCount) {
  Segmentations out;
  std::string lowered = lowerAscii(s);
  forEachSegmentation(syllables, lowered, maxCount, [&](const std::vector<uint32_t>& ends) {
    Segmentation& seg = out.emplace_back();
    uint32_t begin = 0;
    for (uint32_t end : ends) {
      seg.push_back(lowered.substr(begin, end - begin));
      begin = end;
    }
  });
  return out;
}

// segmentAll ordered by a score of the whole split, stable among equals.
inline Segmentations rankSplits(const SyllableSet& syllables, const std::string& s,
                                const SplitScore& scoreOfSplit, int maxCount) {
  Segmentations segs = segmentAll(syllables, s, maxCount);
  if (scoreOfSplit)
    std::stable_sort(segs.begin(), segs.end(), [&](const Segmentation& a, const Segmentation& b) {
      return scoreOfSplit(a) > scoreOfSplit(b);
    });
  return segs;
}

// The best maxCount splits under a per-syllable score; with apostrophes, the best of each
// block joined. firstIsBest (optional): the first scores strictly above every other kept.
inline Segmentations bestSegmentations(const SyllableSet& syllables, const std::string& s,
                                       const SyllableScore& scoreOfSyllable, int maxCount,
                                       bool* firstIsBest = nullptr) {
  bool unused = true;
  bool& unique = firstIsBest ? *firstIsBest : unused;
  unique = true;
  std::vector<std::string> blocks = splitByApostrophe(s);
  if (blocks.empty()) return {};
  if (blocks.size() == 1)
    return splitter_detail::segBlock(syllables, blocks.front(), scoreOfSyllable, maxCount, unique);
  Segmentation joined;
  for (const std::string& block : blocks) {
    Segmentations best = splitter_detail::segBlock(syllables, block, scoreOfSyllable, 1, unused);
    if (best.empty()) return {};
    joined.insert(joined.end(), best.front().begin(), best.front().end());
  }
  return {joined};
}

// The longest acceptable syllable at each place in turn, the rest as one piece where none is.
inline Segmentations segmentSyllables(const SyllableSet& syllables, const std::string& s) {
  std::string t = lowerAscii(s);
  if (t.empty()) return {};
  Segmentation seg;
  size_t pos = 0;
  while (pos < t.size()) {
    size_t taken = 0;
    for (size_t len = std::min(splitter_detail::kMaxPiece, t.size() - pos); len >= 1; --len) {
      if (splitter_detail::acceptable(syllables, t, pos, len)) {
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

// The distinct keys of the splits of the letters; without one, the greedy split's, a
// half-typed rest keeping its letters.
inline std::vector<QueryKey> queryKeys2(const SyllableSet& syllables, const std::string& s,
                                        const FuzzyOptions& fuzzy) {
  std::vector<QueryKey> out;
  std::unordered_set<std::string> seen;
  for (const Segmentation& seg : segmentAll(syllables, s, splitter_detail::kQueryKeySegs)) {
    QueryKey q = keyOfSegmentation(seg, fuzzy);
    if (seen.insert(q.key).second) out.push_back(std::move(q));
  }
  if (out.empty()) {
    for (const Segmentation& seg : segmentSyllables(syllables, s)) {
      QueryKey q;
      for (const std::string& piece : seg) {
        q.key += syllables.contains(piece) ? normalizeSyllable(piece, fuzzy)
                                           : normalizeHalfTyped(piece, fuzzy);
        q.ends.push_back(q.key.size());
      }
      if (!q.key.empty()) out.push_back(std::move(q));
    }
  }
  return out;
}

}  // namespace kavri
