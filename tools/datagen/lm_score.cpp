// Scores words and word pairs with libime's word trigram model at data-generation time;
// kavri itself never links libime. Reads lines of one word or of two words (TAB between) on
// stdin and writes each line back with a TAB and a score: for a word, log10 of its
// probability on its own; for a pair, log10 of how much likelier the second word is right
// after the first than on its own (the model's back-off included); for three words, log10 of
// how much likelier the third is right after the first two than on its own. Lines with a word
// the model does not know are left out.
//
//   lm_score MODEL_FILE < words.tsv > scores.tsv
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include <libime/core/languagemodel.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: lm_score MODEL_FILE < words.tsv\n";
    return 2;
  }
  libime::LanguageModel model(argv[1]);
  const libime::State& start = model.nullState();
  auto known = [&](std::string_view w) { return !model.isUnknown(model.index(w), w); };
  std::string line;
  while (std::getline(std::cin, line)) {
    size_t tab = line.find('\t');
    float score = 0;
    if (tab == std::string::npos) {
      if (!known(line)) continue;
      score = model.singleWordScore(line);
    } else {
      std::string_view first(line.data(), tab);
      std::string_view rest(line.data() + tab + 1, line.size() - tab - 1);
      size_t tab2 = rest.find('\t');
      std::string_view second = rest.substr(0, tab2);
      if (!known(first) || !known(second)) continue;
      if (tab2 == std::string_view::npos) {
        score = model.wordsScore(start, {first, second}) - model.singleWordScore(first) -
                model.singleWordScore(second);
      } else {
        std::string_view third = rest.substr(tab2 + 1);
        if (!known(third)) continue;
        score = model.wordsScore(start, {first, second, third}) -
                model.wordsScore(start, {first, second}) - model.singleWordScore(third);
      }
    }
    std::printf("%s\t%.4f\n", line.c_str(), score);
  }
  return 0;
}
