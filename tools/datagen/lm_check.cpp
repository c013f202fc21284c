// Checks kavri's converted language model against libime's own reading of the source model at
// data-generation time: for random word sequences (most of them following listed bigrams, so
// that bigrams and trigrams are hit, not only back-off), the sum of kavri's scores must equal
// libime's wordsScore within the float rounding of a sum; both read the same 8-bit codes, so
// no quantization error is expected. Every score must lie within the word's bounds. Prints the
// worst difference and a few fixed sequences with libime's scores (the unit tests keep these as
// their reference). Exit status 1 on a mismatch.
//
//   lm_check SOURCE.lm KAVRI.bin [SEQUENCES]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <libime/core/languagemodel.h>

#include "core/lm/language_model.h"

namespace {

constexpr float kTolerance = 1e-3f;

float kavriScore(const kavri::LanguageModel& lm, bool fromBegin,
                 const std::vector<std::string_view>& words) {
  kavri::LanguageModel::State state = fromBegin ? lm.beginState() : lm.nullState(), next;
  float sum = 0;
  for (std::string_view w : words) {
    auto id = lm.id(w);
    float p = lm.score(state, id, next);
    if (p > lm.highest(id) + 1e-4f || p < lm.lowest(id) - 1e-4f) {
      std::cerr << "score of " << w << " outside its bounds\n";
      std::exit(1);
    }
    sum += p;
    state = next;
  }
  return sum;
}

float libimeScore(const libime::LanguageModel& model, bool fromBegin,
                  const std::vector<std::string_view>& words) {
  return model.wordsScore(fromBegin ? model.beginState() : model.nullState(), words);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: lm_check SOURCE.lm KAVRI.bin [SEQUENCES]\n";
    return 2;
  }
  int sequences = argc > 3 ? std::atoi(argv[3]) : 20000;
  libime::LanguageModel model(argv[1]);
  kavri::LanguageModel lm;
  std::string why;
  if (!lm.load(argv[2], why)) {
    std::cerr << "lm_check: " << argv[2] << ": " << why << "\n";
    return 1;
  }
  if (!lm.verifyChecksum()) {
    std::cerr << "lm_check: checksum mismatch\n";
    return 1;
  }
  // libime charges its own penalty on top of the model's <unk> score; kavri does not.
  model.setUnknownPenalty(0.0f);
  std::mt19937 rng(20270104);
  auto randomWord = [&]() {
    // Skip <unk>, <s>, </s>: the special tokens are not words one types.
    for (;;) {
      auto id = static_cast<kavri::LanguageModel::WordId>(rng() % lm.wordCount());
      std::string_view t = lm.text(id);
      if (!t.empty() && t.front() != '<') return id;
    }
  };
  double worst = 0;
  long compared = 0, bad = 0;
  for (int n = 0; n < sequences; ++n) {
    std::vector<std::string_view> words;
    auto w = randomWord();
    size_t length = 1 + rng() % 6;
    words.push_back(lm.text(w));
    while (words.size() < length) {
      uint32_t followers = lm.followerCount(w);
      if (followers && rng() % 10 < 8) {
        w = lm.follower(w, rng() % followers);
        if (lm.text(w).empty() || lm.text(w).front() == '<') w = randomWord();
      } else {
        w = randomWord();
      }
      words.push_back(lm.text(w));
    }
    if (rng() % 8 == 0) words.push_back("这个词不在模型里");  // an unknown word
    for (bool fromBegin : {false, true}) {
      float a = libimeScore(model, fromBegin, words), b = kavriScore(lm, fromBegin, words);
      double diff = std::fabs(double(a) - b);
      worst = std::max(worst, diff);
      ++compared;
      if (diff > kTolerance) {
        if (++bad <= 5) {
          std::cerr << "mismatch " << a << " vs " << b << ":";
          for (auto x : words) std::cerr << " " << x;
          std::cerr << "\n";
        }
      }
    }
  }
  std::printf("%ld sequences compared, %ld beyond %.0e, worst difference %.2e\n", compared, bad,
              kTolerance, worst);
  const std::vector<std::vector<std::string_view>> fixed = {
      {"你好", "世界"},
      {"你", "知道", "他", "是", "谁", "吗"},
      {"他", "在", "和", "谁", "打电话"},
      {"他们", "在", "河边", "钓鱼"},
      {"记着", "他", "的", "话"},
      {"这个词不在模型里"},
  };
  for (const auto& words : fixed) {
    std::printf("  from <s>:");
    for (auto x : words) std::printf(" %.*s", int(x.size()), x.data());
    std::printf("  libime %.4f  kavri %.4f\n", libimeScore(model, true, words),
                kavriScore(lm, true, words));
  }
  return bad ? 1 : 0;
}
