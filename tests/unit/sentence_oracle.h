// An exhaustive sentence search for short inputs, the decoder's oracle: it reads every path of
// words over the first two segmentations, with no beam, no cut of a span's words and no bound,
// and scores each with SentenceScorer in the decoder's order of additions, so that a path's score
// is the decoder's to the last bit. Where the decoder's limits never bind (a span's words and a
// start's within its edge cut, the paths reaching each position within its beam) its best
// sentence must score as the oracle's best; everywhere, each sentence it gives must score as
// one of the oracle's paths of that text, and none above the oracle's best.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/dict.h"
#include "core/sentence_scorer.h"

namespace kavri::test {

// Inputs whose segmentations have more syllables are not searched.
inline constexpr size_t kOracleMaxSyllables = 8;

struct OracleResult {
  bool searched = false;  // the input was short enough
  bool wide = false;      // the decoder's limits never bind on it
  // Every path's score by the sentence's text (both segmentations, the second's penalty paid).
  std::map<std::string, std::vector<float>> scores;
  std::string best;  // the best sentence (empty when no path covers the input)
  float bestScore = 0.0f;
};

namespace oracle_detail {

struct Word {
  WordView entry;
  size_t from, to;
  float score;  // its own score
  std::string_view firstChar, lastChar, firstSyl;
};

inline size_t syllables(std::string_view pinyin) {
  return static_cast<size_t>(std::count(pinyin.begin(), pinyin.end(), ' ')) + 1;
}

inline std::string_view firstChar(std::string_view s) {
  if (s.empty()) return {};
  return s.substr(0, std::min<size_t>(utf8Len(static_cast<unsigned char>(s[0])), s.size()));
}

inline std::string_view lastChar(std::string_view s) {
  size_t pos = s.size();
  if (pos == 0) return {};
  --pos;
  while (pos > 0 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) --pos;
  return s.substr(pos);
}

// Whether the entry's own pinyin spells the syllables under the user's switches.
inline bool spells(std::string_view pinyin, const FuzzyOptions& fuzzy, const std::string& spelled) {
  std::string own;
  std::istringstream in{std::string(pinyin)};
  for (std::string syl; in >> syl;) own += normalizeSyllable(syl, fuzzy);
  return own == spelled;
}

inline bool fits(const WordView& e, size_t len, const FuzzyOptions& fuzzy,
                 const std::string& spelled) {
  return syllables(e.pinyin) >= len && (foldsAll(fuzzy) || spells(e.pinyin, fuzzy, spelled));
}

// Every path of one segmentation: its text and score by the decoder's sums.
// Whether a learned word over syllables [a, b) of syls has an apostrophe typed (at letters in
// typedAt) between each pair of its syllables that reads otherwise run together.
inline bool apostrophesTyped(const Dictionary& dict, const Segmentation& syls, size_t a,
                             std::string_view pinyin, const std::set<size_t>& typedAt) {
  std::vector<std::string> own;
  std::istringstream in{std::string(pinyin)};
  for (std::string syl; in >> syl;) own.push_back(syl);
  size_t letters = 0;
  for (size_t i = 0; i < a; ++i) letters += syls[i].size();
  for (size_t k = 1; k < own.size(); ++k) {
    letters += syls[a + k - 1].size();
    if (needsApostrophe(dict.syllables, own[k - 1] + " " + own[k]) && !typedAt.count(letters))
      return false;
  }
  return true;
}

inline void searchSegmentation(const Dictionary& dict, const Segmentation& syls,
                               const std::set<size_t>& apostrophes, const FuzzyOptions& fuzzy,
                               float penalty, OracleResult& r) {
  using namespace sentence_limits;
  const SentenceScorer scorer(dict);
  const size_t n = syls.size();
  std::vector<std::vector<Word>> from(n);  // the words placed from each start
  for (size_t a = 0; a < n; ++a) {
    std::string key, spelled, typed;
    for (size_t b = a + 1; b <= n; ++b) {
      key += normalizeSyllable(syls[b - 1], kFoldAll);
      spelled += normalizeSyllable(syls[b - 1], fuzzy);
      typed += syls[b - 1];
      if (key.empty()) continue;
      size_t len = b - a;
      bool whole = a == 0 && b == n;
      std::vector<WordView> found;
      for (const Dictionary::Item& item : dict.userItems) {
        WordView e = WordView::of(item.entry);
        if (item.key != key) continue;
        if (e.type == kTypeLearned && needsApostrophe(dict.syllables, e.pinyin) &&
            (syllables(e.pinyin) > len || !apostrophesTyped(dict, syls, a, e.pinyin, apostrophes)))
          continue;
        if (fits(e, len, fuzzy, spelled)) found.push_back(e);
      }
      if (len <= kMaxSystemSpan)
        for (size_t i = 0; i < dict.systemItems.size(); ++i)
          if (keyAt(dict.systemItems, i) == key) {
            WordView e = wordAt(dict.systemItems, i);
            if (fits(e, len, fuzzy, spelled)) found.push_back(e);
          }
      if (found.size() > kMaxEdges) r.wide = false;
      std::vector<std::string> typedSyls(syls.begin() + static_cast<std::ptrdiff_t>(a),
                                         syls.begin() + static_cast<std::ptrdiff_t>(b));
      for (const WordView& e : found) {
        float logProb =
            scorer.wordProbabilities() ? scorer.modelLogProb(e) : SentenceScorer::kNotModelled;
        uint8_t folded = SentenceScorer::foldedSyllables(e.pinyin, typedSyls,
                                                         spellsWithoutSpaces(e.pinyin, typed));
        from[a].push_back(Word{e, a, b, scorer.word(e, len, whole, logProb, folded),
                               firstChar(e.word), lastChar(e.word),
                               e.pinyin.substr(0, e.pinyin.find(' '))});
      }
    }
    if (from[a].size() > kMaxEdges) r.wide = false;
  }
  // The paths reaching each position, against the beam.
  std::vector<double> reaching(n + 1, 0.0);
  reaching[0] = 1;
  for (size_t a = 0; a < n; ++a)
    for (const Word& w : from[a]) reaching[w.to] += reaching[a];
  size_t beam = scorer.trigramModel() ? kModelBeam : kBeam;
  for (size_t t = 1; t <= n; ++t)
    if (reaching[t] > static_cast<double>(beam)) r.wide = false;

  const LanguageModel& lm = dict.languageModel;
  std::vector<const Word*> path;
  std::function<void(size_t, float, const LanguageModel::State&)> extend =
      [&](size_t at, float score, const LanguageModel::State& state) {
        if (at == n) {
          const Word& last = *path.back();
          float total = score + scorer.clauseEnd(last.lastChar);
          total += last.from == 0 ? 0.0f : scorer.frame(path.front()->firstChar, last.lastChar);
          total -= penalty;
          std::string text;
          for (const Word* w : path) text += w->entry.word;
          if (text.empty()) return;
          r.scores[text].push_back(total);
          if (r.best.empty() || total > r.bestScore) {
            r.best = text;
            r.bestScore = total;
          }
          return;
        }
        for (const Word& w : from[at]) {
          float s = score + w.score + (at == 0 ? scorer.clauseStart(w.firstChar) : 0.0f);
          if (!path.empty()) {
            const Word& prev = *path.back();
            float pairs = 0.0f;
            float triple = 0.0f;
            if (!scorer.trigramModel()) {
              uint64_t prevKey = WordPairs::wordKey(prev.entry.word);
              uint64_t nextKey = WordPairs::wordKey(w.entry.word);
              pairs = scorer.pair(prevKey, nextKey);
              if (path.size() >= 2 && dict.wordPairs.hasTriples()) {
                uint64_t history = dict.wordPairs.tripleHistory(
                    WordPairs::wordKey(path[path.size() - 2]->entry.word), prevKey);
                if (history != 0) triple = scorer.triple(history, nextKey);
              }
            }
            s += scorer.seam(scorer.charSeam(prev.lastChar, w.firstChar, w.firstSyl), pairs);
            if (triple != 0.0f) s += triple;
          }
          LanguageModel::State after = state;
          if (scorer.trigramModel()) {
            s += scorer.lift(state, scorer.modelWord(w.entry.word), after);
          }
          path.push_back(&w);
          extend(w.to, s, after);
          path.pop_back();
        }
      };
  extend(0, 0.0f, lm.nullState());
}

}  // namespace oracle_detail

// The exhaustive search of an input as the decoder reads it (its first two segmentations).
inline OracleResult exhaustiveDecode(const Dictionary& dict, const std::string& input,
                                     const FuzzyOptions& fuzzy) {
  OracleResult r;
  Segmentations segs = dict.segmentForInput(input, 3);
  if (segs.empty() || segs[0].empty()) return r;
  size_t count = std::min<size_t>(segs.size(), 2);
  for (size_t i = 0; i < count; ++i)
    if (segs[i].size() > kOracleMaxSyllables) return r;
  r.searched = true;
  r.wide = true;
  std::set<size_t> apostrophes;  // the letters before each
  size_t letters = 0;
  for (char c : input) {
    if (c == '\'')
      apostrophes.insert(letters);
    else
      ++letters;
  }
  oracle_detail::searchSegmentation(dict, segs[0], apostrophes, fuzzy, 0.0f, r);
  if (count > 1) {
    size_t extra = segs[1].size() > segs[0].size() ? segs[1].size() - segs[0].size() : 0;
    oracle_detail::searchSegmentation(dict, segs[1], apostrophes, fuzzy,
                                      SentenceScorer::secondPenalty(extra), r);
  }
  return r;
}

// What is wrong with the decoder's sentences of an input against the oracle's; empty when they
// agree (or the input is too long to search).
inline std::string disagreement(const Dictionary& dict, const std::string& input,
                                const FuzzyOptions& fuzzy, const std::vector<Candidate>& out) {
  OracleResult r = exhaustiveDecode(dict, input, fuzzy);
  if (!r.searched) return {};
  std::ostringstream why;
  for (const Candidate& c : out) {
    auto it = r.scores.find(c.word);
    if (it == r.scores.end()) {
      why << "sentence " << c.word << " is no path\n";
      continue;
    }
    if (std::find(it->second.begin(), it->second.end(), c.score) == it->second.end())
      why << "sentence " << c.word << " scores " << c.score << ", no path of it does\n";
    if (c.score > r.bestScore) why << "sentence " << c.word << " scores above the best\n";
  }
  if (r.wide) {
    if (out.empty() != r.best.empty()) {
      why << "decoder gives " << out.size() << " sentences, oracle's best is '" << r.best << "'\n";
    } else if (!out.empty() && out.front().score != r.bestScore) {
      why << "decoder's best " << out.front().word << " " << out.front().score << ", oracle's "
          << r.best << " " << r.bestScore << "\n";
    }
  }
  return why.str();
}

}  // namespace kavri::test
