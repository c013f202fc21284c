// Scores whole clauses with libime's word trigram model, for the accuracy script's re-ranking of
// kavri's candidates (measure.py --rescore); kavri itself never links libime. Reads one clause a
// line on stdin and writes log10 of the probability of its likeliest split into the model's
// words, with the history cut to ORDER - 1 words (1: each word on its own, 2: a bigram model,
// 3: the model's own trigrams). Characters the model does not know score its unknown penalty.
//
//   lm_sentence MODEL_FILE ORDER < clauses.txt > scores.txt
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <libime/core/languagemodel.h>

namespace {

// Longest word tried, in characters: the model's words are rarely longer.
constexpr size_t kMaxWordChars = 6;
// Partial splits kept at each position: the clauses are short and the model's choice among
// splits seldom needs more.
constexpr size_t kBeam = 16;

std::vector<std::string> charsOf(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

struct Split {
  float score;
  std::string beforeLast;  // the two last words: the trigram's history
  std::string last;
};

float extend(const libime::LanguageModel& model, int order, const Split& s, const std::string& w) {
  std::vector<std::string_view> words;
  if (order >= 3 && !s.beforeLast.empty()) words.push_back(s.beforeLast);
  if (order >= 2 && !s.last.empty()) words.push_back(s.last);
  float history = words.empty() ? 0.0f : model.wordsScore(model.nullState(), words);
  words.push_back(w);
  return model.wordsScore(model.nullState(), words) - history;
}

float bestSplit(const libime::LanguageModel& model, int order, const std::string& line) {
  std::vector<std::string> cs = charsOf(line);
  std::vector<std::vector<Split>> at(cs.size() + 1);
  at[0].push_back({0.0f, "", ""});
  auto byScore = [](const Split& a, const Split& b) { return a.score > b.score; };
  for (size_t p = 0; p < cs.size(); ++p) {
    std::vector<Split>& here = at[p];
    std::sort(here.begin(), here.end(), byScore);
    if (here.size() > kBeam) here.resize(kBeam);
    std::string w;
    for (size_t len = 1; len <= kMaxWordChars && p + len <= cs.size(); ++len) {
      w += cs[p + len - 1];
      if (len > 1 && model.isUnknown(model.index(w), w)) continue;
      for (const Split& s : here)
        at[p + len].push_back({s.score + extend(model, order, s, w), s.last, w});
    }
  }
  float best = -1e9f;
  for (const Split& s : at.back()) best = std::max(best, s.score);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lm_sentence MODEL_FILE ORDER < clauses.txt\n";
    return 2;
  }
  libime::LanguageModel model(argv[1]);
  int order = std::atoi(argv[2]);
  std::string line;
  while (std::getline(std::cin, line)) std::printf("%.4f\n", bestSplit(model, order, line));
  return 0;
}
