#include "core/sentence_scorer.h"

#include <array>

namespace kavri {

float SentenceScorer::modelLogProb(const WordView& e) const {
  float logProb;
  return dict_.wordPairs.wordScore(WordPairs::readingKey(e.word, e.pinyin), logProb) ? logProb
                                                                                     : kNotModelled;
}

// A word read over as many syllables as were typed is compared syllable by syllable; one that
// reads the span otherwise (xi an on xian) counts as one folded syllable unless it spells the
// letters.
uint8_t SentenceScorer::foldedSyllables(std::string_view pinyin, std::span<const std::string> typed,
                                        bool typedExactly) {
  if (typedExactly) return 0;
  size_t count = 0;
  size_t i = 0;
  size_t start = 0;
  while (start <= pinyin.size()) {
    size_t end = pinyin.find(' ', start);
    if (end == std::string_view::npos) end = pinyin.size();
    if (i == typed.size()) return 1;
    if (pinyin.substr(start, end - start) != typed[i]) ++count;
    ++i;
    start = end + 1;
  }
  if (i != typed.size()) return 1;
  return static_cast<uint8_t>(std::min<size_t>(count, 0xFF));
}

SentenceScorer::ModelWord SentenceScorer::modelWord(std::string_view word) const {
  const LanguageModel& lm = dict_.languageModel;
  ModelWord w;
  w.id = lm.id(word);
  w.unigram = lm.unigram(w.id);
  if (lm.empty() || w.id != LanguageModel::kUnknown) return w;
  std::array<size_t, kMaxSplitChars + 1> starts;  // of the characters, then the end
  size_t n = 0;
  for (size_t i = 0; i < word.size();
       i += static_cast<size_t>(utf8Len(static_cast<unsigned char>(word[i])))) {
    if (n == kMaxSplitChars) return w;
    starts[n++] = i;
  }
  if (n < 2) return w;
  starts[n] = word.size();
  // best[b]: the likeliest split of the first b characters, from[b] where its last word
  // begins and last[b] that word.
  constexpr float kNone = -std::numeric_limits<float>::infinity();
  std::array<float, kMaxSplitChars + 1> best;
  std::array<size_t, kMaxSplitChars + 1> from{};
  std::array<LanguageModel::WordId, kMaxSplitChars + 1> last{};
  best.fill(kNone);
  best[0] = 0.0f;
  for (size_t b = 1; b <= n; ++b)
    for (size_t a = b == n ? 1 : 0; a < b; ++a) {  // the whole word is not a word of the model
      if (best[a] == kNone) continue;
      LanguageModel::WordId id = lm.id(word.substr(starts[a], starts[b] - starts[a]));
      if (id == LanguageModel::kUnknown) continue;
      float score = best[a] + lm.unigram(id);
      if (score > best[b]) {
        best[b] = score;
        from[b] = a;
        last[b] = id;
      }
    }
  if (best[n] == kNone) return w;
  std::array<LanguageModel::WordId, kMaxSplitChars> pieces;
  size_t count = 0;
  for (size_t b = n; b > 0; b = from[b]) pieces[count++] = last[b];
  std::reverse(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(count));
  w.id = pieces[0];
  w.unigram = lm.unigram(w.id);
  w.split = true;
  LanguageModel::State state = lm.nullState();
  for (size_t i = 0; i < count; ++i) {
    LanguageModel::State next;
    lm.score(state, pieces[i], next);
    state = next;
  }
  w.exit = state;
  return w;
}

float SentenceScorer::charSeam(std::string_view prevLastChar, std::string_view nextFirstChar,
                               std::string_view nextFirstSyl) const {
  return dict_.transitionBonus(std::string(prevLastChar), std::string(nextFirstChar),
                               std::string(nextFirstSyl));
}

// Some characters begin or end a clause far more often than others (时 and 是 at its end, 把
// and 吧 at its start), and the letters typed at once are mostly a clause.
float SentenceScorer::clauseStart(std::string_view firstChar) const {
  if (firstChar.empty()) return 0.0f;
  return kClauseStartWeight *
         dict_.wordPairs.boundaryLift(WordPairs::wordKey(firstChar), ClauseSide::Start);
}

float SentenceScorer::clauseEnd(std::string_view lastChar) const {
  if (lastChar.empty()) return 0.0f;
  return kClauseEndWeight *
         dict_.wordPairs.boundaryLift(WordPairs::wordKey(lastChar), ClauseSide::End);
}

// Some clauses are framed (当 ... 时).
float SentenceScorer::frame(std::string_view firstChar, std::string_view lastChar) const {
  if (firstChar.empty() || lastChar.empty()) return 0.0f;
  return kClauseFrameWeight *
         dict_.wordPairs.frameLift(WordPairs::wordKey(firstChar), WordPairs::wordKey(lastChar));
}

}  // namespace kavri
