// Splits clauses into the words of kavri's language model (data/lm.bin), for the next-word
// measurement (next_word.py): the likeliest split under the model's trigrams, from the clause
// start to its end, found by a beam over the character positions. Words the model does not know
// are single characters (scored as its unknown word). Reads one clause a line on stdin and
// writes its words separated by spaces.
//
//   lm_split LM.bin < clauses.txt > words.txt
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "core/lm/language_model.h"
#include "core/utf.h"

namespace {

using kavri::LanguageModel;

// Longest word tried, in characters: the model's words are rarely longer.
constexpr size_t kMaxWordChars = 6;
// Partial splits kept at each position: the clauses are short.
constexpr size_t kBeam = 16;

std::vector<std::string> charsOf(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t n = kavri::decodeUtf8(s, i, cp);
    if (n == 0) n = 1;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

struct Split {
  float score = 0;
  LanguageModel::State state;
  std::vector<std::string> words;
};

std::vector<std::string> bestSplit(const LanguageModel& lm, const std::string& line) {
  const std::vector<std::string> cs = charsOf(line);
  std::vector<std::vector<Split>> at(cs.size() + 1);
  at[0].push_back({0.0f, lm.beginState(), {}});
  auto byScore = [](const Split& a, const Split& b) { return a.score > b.score; };
  for (size_t p = 0; p < cs.size(); ++p) {
    std::vector<Split>& here = at[p];
    std::sort(here.begin(), here.end(), byScore);
    if (here.size() > kBeam) here.resize(kBeam);
    std::string w;
    for (size_t len = 1; len <= kMaxWordChars && p + len <= cs.size(); ++len) {
      w += cs[p + len - 1];
      const LanguageModel::WordId id = lm.id(w);
      if (len > 1 && id == LanguageModel::kUnknown) continue;
      for (const Split& s : here) {
        Split next{s.score, {}, s.words};
        next.score += lm.score(s.state, id, next.state);
        next.words.push_back(w);
        at[p + len].push_back(std::move(next));
      }
    }
  }
  const LanguageModel::WordId end = lm.id("</s>");
  const Split* best = nullptr;
  float bestScore = -1e30f;
  for (const Split& s : at.back()) {
    LanguageModel::State unused;
    const float total =
        s.score + (end != LanguageModel::kUnknown ? lm.score(s.state, end, unused) : 0);
    if (total > bestScore) {
      bestScore = total;
      best = &s;
    }
  }
  return best ? best->words : std::vector<std::string>{};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: lm_split LM.bin < clauses.txt\n";
    return 2;
  }
  LanguageModel lm;
  std::string why;
  if (!lm.load(argv[1], why)) {
    std::cerr << argv[1] << ": " << why << "\n";
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::vector<std::string> words = bestSplit(lm, line);
    for (size_t i = 0; i < words.size(); ++i) std::cout << (i ? " " : "") << words[i];
    std::cout << '\n';
  }
  return 0;
}
