// The words over one span of syllables, and what outlives a span's rebuild: the edges of spans
// retired by their syllables and the model's log-probabilities of the system rows.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/convert/lattice_edge.h"

namespace kavri::convert {

// Spans of either generation kept for reuse. Over the dev corpus typed key by key, 1,024 took
// 1.3 MB more at the peak than 512 for 1 % fewer instructions a key; 256 took 1.1 MB less
// again for 1.3 % more.
inline constexpr size_t kRetiredSpans = 512;

// The words over one span of syllables, best first and at most kMaxEdges of them. Matches
// from the user's list are held as copies: the stamp of the user rows under the span's first
// letter tells that they are still the list's (those rows may have moved in memory since), and
// once it moved, the copies are compared with the list's words. A span is shared by the
// lattices that read the same syllables there, its words never changed while shared: a lattice
// rebuilding it makes a new one. (The edges view the copies in user: a span is never copied.)
struct Span {
  bool built = false;
  bool whole = false;         // built as the span covering the whole input
  bool wholeMatters = false;  // its scores depend on that (a never-chosen name)
  std::string typedKey;       // its typed syllables, each closed by '; empty with user words
  // userLetterStamp of its key's first letter when its words were last found the list's, and
  // whether a user key then began with its key (so longer spans from its start may match).
  uint64_t userStamp = 0;
  bool userPrefix = false;
  std::vector<Entry> user;
  std::vector<Edge> edges;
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

}  // namespace kavri::convert
