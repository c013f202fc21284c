// The initial-letter list: the words whose syllables begin with the typed letters, one each.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "core/convert/word_hit.h"
#include "core/dict.h"
#include "core/dict_weights.h"

namespace kavri {

namespace {

// Initial-letter lookup: its single characters in index order from kInitialCharTop down, and
// a completion's share of typed initials weighted as kInitialBase + kInitialPerTyped * share.
constexpr float kInitialCharTop = 1000.0f;
constexpr float kInitialPerTyped = 0.5f;
constexpr float kInitialBase = 0.5f;

}  // namespace

void Dictionary::lookupInitial(const std::string& input, std::vector<Candidate>& out,
                               size_t count) const {
  lookupInitial(input, segmentForInput(input, 1), out, count);
}

void Dictionary::lookupInitial(const std::string& input, const Segmentations& segs,
                               std::vector<Candidate>& out, size_t count) const {
  out.clear();
  auto isSyllable = [this](const std::string& piece) { return syllables.contains(piece); };
  if (!segs.empty() && std::all_of(segs.front().begin(), segs.front().end(), isSyllable)) return;
  std::string letters;
  for (char c : input)
    if (c >= 'a' && c <= 'z') letters += c;
  if (letters.empty() || initialIndex.empty()) return;

  // Scored before any is made a candidate: with a large list one letter's initials match
  // thousands of words, of which only count are kept. A letter's own characters lead; then
  // the words and names the user has chosen, by use (recency and, for a learned word, how
  // often); then the rest. An imported name's freq weighs its reading, not its choices, so
  // by freq alone a name never chosen would stand before the user's own words.
  enum Tier : uint8_t { kLetterChar, kChosen, kUnchosen };
  struct Scored {
    Tier tier;
    float score;
    const Entry* entry;
  };
  std::vector<Scored> scored;
  if (letters.size() == 1) {
    auto it = initialChars.find(letters[0]);
    if (it != initialChars.end()) {
      for (size_t j = 0; j < it->second.size() && j < count; ++j)
        scored.push_back({kLetterChar, kInitialCharTop - static_cast<float>(j), &it->second[j]});
    }
  }

  const int64_t now = clock();
  for (auto it = initialIndex.lower_bound(letters);
       it != initialIndex.end() && it->first.starts_with(letters); ++it) {
    float cover = static_cast<float>(letters.size()) * kInitialPerTyped /
                      static_cast<float>(it->first.size()) +
                  kInitialBase;
    for (uint32_t row : it->second) {
      if (row >= userItems.size()) break;  // a list written without rebuildInitialIndex
      const Entry& e = userItems[row].entry;
      // A learned sentence waits until most of its initials are typed, as in the word list.
      if (e.type == kTypeLearned && it->first.size() >= convert::kLearnedSentenceSyllables &&
          2 * letters.size() <= it->first.size())
        continue;
      if (e.lastUsed > 0) {
        float choices = e.type == kTypeLearned ? static_cast<float>(std::max(e.freq, 1u)) : 1.0f;
        float s = recencyFactor(e.lastUsed, now) * (1.0f + std::log10(choices));
        scored.push_back({kChosen, s * cover, &e});
        continue;
      }
      float s = kUserListWeight * typeWeight(e.type) * freqLog(e.freq);
      scored.push_back({kUnchosen, s * cover, &e});
    }
  }

  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    if (a.tier != b.tier) return a.tier < b.tier;
    if (a.score != b.score) return a.score > b.score;
    return a.entry->lastUsed > b.entry->lastUsed;  // of equal use the later choice
  });
  std::unordered_set<std::string_view> seen;
  for (const Scored& c : scored) {
    if (out.size() >= count) break;
    if (seen.insert(c.entry->word).second) out.push_back(convert::candidateOf(*c.entry, c.score));
  }
}

}  // namespace kavri
