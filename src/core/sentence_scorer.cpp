#include "core/sentence_scorer.h"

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
