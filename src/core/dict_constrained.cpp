// Constrained decoding for edit mode: the sentence is held fixed except for the character
// under the cursor, whose syllable is decoded again into single characters ranked by their
// own weight and by how well they pair with their neighbours.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/dict.h"

namespace kavri {

namespace {

constexpr float kContextWeight = 1.3f;
constexpr float kInPlaceBonus = 1000.0f;  // the character already there always comes first

// Weight of a two-character string as a pair inside system words; 0 for anything else.
float wordWeight(const BigramTable& bigram, const std::string& s) {
  if (s.size() <= 5) return 0.0f;
  const uint32_t* f = bigram.find(s);
  if (!f) return 0.0f;
  return std::log10(static_cast<float>(*f) + 10.0f);
}

// The character that starts at offset in text, or empty when none fits there.
std::string charAt(const std::string& text, size_t offset) {
  if (offset >= text.size()) return {};
  size_t len = static_cast<size_t>(utf8Len(static_cast<unsigned char>(text[offset])));
  if (offset + len > text.size()) return {};
  return text.substr(offset, len);
}

}  // namespace

void Dictionary::decodeWithConstraint(const std::string& input, const FuzzyOptions& fuzzy,
                                      const std::string& left, const std::string& right,
                                      size_t begin, size_t end, std::vector<Candidate>& out,
                                      size_t limit, const std::string& current,
                                      size_t curOffset) const {
  out.clear();
  Segmentations segs = segmentForInput(input, 1);
  if (segs.empty() || segs[0].empty() || segs[0].size() < end || begin >= end) return;
  const std::string& typed = segs[0][begin];
  std::string syl = normalizeSyllable(typed, fuzzy);
  if (syl.empty()) return;

  // Stored keys fold every fuzzy switch; with one off, only readings spelled as typed count.
  std::vector<Candidate> matches;
  if (foldsAll(fuzzy)) {
    matchExactKey(syl, matches, true);
  } else {
    matchExactKey(normalizeSyllable(typed, kFoldAll), matches, true);
    std::erase_if(matches, [&](const Candidate& c) { return keyOf(c.pinyin, fuzzy) != syl; });
  }
  std::stable_sort(matches.begin(), matches.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });

  std::string cur = charAt(current, curOffset);
  std::string l1 = lastChars(left, 1);
  std::string l2 = lastChars(left, 2);
  std::string r1 = firstChars(right, 1);
  std::string r2 = firstChars(right, 2);

  std::vector<Candidate> work;
  std::unordered_set<std::string> produced;
  for (const Candidate& m : matches) {
    if (utf8Chars(m.word) != 1) continue;
    const std::string& w = m.word;
    std::string full = left + w + right;
    if (!produced.insert(full).second) continue;
    Candidate c = m;
    c.word = std::move(full);
    c.pinyin = input;
    c.sylEnds.clear();
    c.learned = false;
    c.noLearn = false;
    float bonus = 0;
    if (!l2.empty()) bonus += wordWeight(bigram, l2 + w);
    if (!l1.empty()) bonus += wordWeight(bigram, l1 + w);
    if (!r1.empty()) bonus += wordWeight(bigram, w + r1);
    if (!r2.empty()) bonus += wordWeight(bigram, w + r2);
    c.score += kContextWeight * bonus;
    if (!cur.empty() && c.word.compare(left.size(), cur.size(), cur) == 0) c.score += kInPlaceBonus;
    work.push_back(std::move(c));
  }
  std::stable_sort(work.begin(), work.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  for (Candidate& c : work) {
    if (out.size() >= limit) break;
    out.push_back(std::move(c));
  }
}

}  // namespace kavri
