// Whether letters read as syllables, and the score of one split of them by the words it
// spells (splitScore).
#include "core/convert/input_segmentation.h"

#include <algorithm>
#include <string_view>
#include <type_traits>

#include "core/dict_weights.h"

namespace kavri {

namespace {

// splitScore: a single character proves a syllable less than a word does, a user word more,
// and each boundary costs, so fewer, longer pieces win.
constexpr float kSplitSingleChar = 0.55f;
constexpr float kSplitUserWord = 1.8f;
constexpr float kSplitBoundary = 0.9f;
constexpr float kSplitEmpty = -1e9f;
constexpr float kSplitUnknown = -1e8f;

}  // namespace

namespace convert {

namespace {

// Whether a piece may stand as a syllable at index i of n pieces: interjections only as the
// whole input, a, e and o also inside it (the segmentation's own rule).
bool acceptablePiece(const SyllableSet& syllables, const std::string& p, size_t i, size_t n) {
  if (!syllables.contains(p)) return false;
  if (!isInterjectionalSyllable(p)) return true;
  if (n == 1) return true;
  return p.size() == 1 && (p[0] == 'a' || p[0] == 'e' || p[0] == 'o') && i > 0 && i + 1 < n;
}

}  // namespace

bool readsAsSyllables(const SyllableSet& syllables, const Segmentation& seg) {
  for (size_t i = 0; i < seg.size(); ++i)
    if (!acceptablePiece(syllables, seg[i], i, seg.size())) return false;
  return !seg.empty();
}

bool splitsIntoSyllables(const SyllableSet& syllables, const std::string& input) {
  std::string s = lowerAscii(input);
  size_t n = s.size();
  if (n == 0 || s.find('\'') != std::string::npos) return false;
  std::vector<char> reach(n + 1, 0);
  reach[0] = 1;
  for (size_t i = 0; i < n; ++i) {
    if (!reach[i]) continue;
    for (size_t len = 1; len <= 6 && i + len <= n; ++len) {
      // Asked on every key: a piece is copied only once it is a syllable.
      std::string_view p = std::string_view(s).substr(i, len);
      if (!syllables.contains(p)) continue;
      // Interjections stand only as the whole input; a, e, o also inside it.
      bool ok = !isInterjectionalSyllable(std::string(p)) || (i == 0 && len == n) ||
                (len == 1 && (p[0] == 'a' || p[0] == 'e' || p[0] == 'o') && i > 0 && i + 1 < n);
      if (ok) reach[i + len] = 1;
    }
  }
  return reach[n] != 0;
}

}  // namespace convert

float Dictionary::splitScore(const Segmentation& split, const FuzzyOptions& fuzzy) const {
  if (split.empty()) return kSplitEmpty;
  bool unfolded = !foldsAll(fuzzy);
  // The system rows of a key come by freq descending, and no row scores above the measure of
  // its freq: once the best reaches that of a row, no later row can pass it.
  bool rises = freqLogRises();
  auto best = [&](const auto& items, const std::string& acc, const std::string& spelled) {
    constexpr bool byFreq = std::is_same_v<std::decay_t<decltype(items)>, SystemWords>;
    float m = 0;
    for (size_t i = firstWithKey(items, acc); i < items.size() && keyAt(items, i) == acc; ++i) {
      WordView e = wordAt(items, i);
      if (!unfolded || keyOf(e.pinyin, fuzzy) == spelled) {
        float v = freqLog(e.freq);
        if (isSingleChar(e.word)) v *= kSplitSingleChar;
        m = std::max(m, v);
      }
      if (byFreq && rises && e.freq < kFreqLogTable && m >= freqLog(e.freq)) break;
    }
    return m;
  };
  std::string acc;
  std::string spelled;
  float total = 0;
  for (const std::string& syl : split) {
    std::string n = normalizeSyllable(syl, fuzzy);
    if (n.empty()) return kSplitEmpty;
    acc += unfolded ? normalizeSyllable(syl, kFoldAll) : n;
    spelled += n;
    float a = best(systemItems, acc, spelled);
    float b = best(userItems, acc, spelled) * kSplitUserWord;
    float m = std::max(a, b);
    if (m <= 0) return kSplitUnknown;
    total += m;
  }
  return total - kSplitBoundary * static_cast<float>(split.size() - 1);
}

}  // namespace kavri
