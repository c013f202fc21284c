// Makes next_words.bin, the table of the next words offered after a commit (联想), from the
// word bigrams of the language model (data/lm.bin, libime's model in kavri's format): for every
// word of Chinese characters, the followers the model lists for it, ordered by
// P(follower | word), without punctuation and sentence ends, and with at most two single
// function characters (的 了 在...): they are the likeliest followers of most words and would
// fill the page, yet each is one syllable to type. Measured on the dev corpora
// (tools/accuracy/next_word.py), two keep nearly all of their hits among the first five and
// leave room for more of the words worth offering. Read through kavri's own reader, written
// by kavri's own writer, then loaded back and checked.
//
//   next_words LM.bin OUT.bin [--per-word N] [--function-slots N] [--dump TEXT]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/lm/language_model.h"
#include "core/predict/next_words.h"
#include "core/utf.h"

namespace {

// Followers kept for a word: a page holds at most nine.
constexpr size_t kDefaultPerWord = 9;
// Single function characters kept at most in one list.
constexpr size_t kDefaultFunctionSlots = 2;

// Characters that mostly join words rather than carry meaning of their own.
const std::set<std::string_view> kFunctionChars = {
    "的", "了", "是", "在", "和", "与", "及", "或", "也", "就", "都", "而", "着", "过", "之",
    "把", "被", "让", "给", "对", "向", "从", "于", "为", "以", "将", "并", "且", "吗", "呢",
    "吧", "啊", "呀", "嘛", "么", "地", "得", "所", "其", "该", "此", "则", "即", "又", "还",
};

bool isHan(char32_t cp) {
  return (cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0x20000 && cp <= 0x3134F);
}

// Whole of text is Chinese characters: what a commit can end with and what is worth offering.
bool allHan(std::string_view text) {
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    const size_t n = kavri::decodeUtf8(text, i, cp);
    if (n == 0 || !isHan(cp)) return false;
    i += n;
  }
  return true;
}

struct Args {
  std::string lm, out, dump;
  size_t perWord = kDefaultPerWord;
  size_t functionSlots = kDefaultFunctionSlots;
};

bool parse(int argc, char** argv, Args& a) {
  std::vector<std::string> pos;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--per-word" && i + 1 < argc) {
      a.perWord = static_cast<size_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--function-slots" && i + 1 < argc) {
      a.functionSlots = static_cast<size_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--dump" && i + 1 < argc) {
      a.dump = argv[++i];
    } else {
      pos.push_back(arg);
    }
  }
  if (pos.size() != 2 || a.perWord == 0) return false;
  a.lm = pos[0];
  a.out = pos[1];
  return true;
}

kavri::NextWordLists listsOf(const kavri::LanguageModel& lm, const Args& a) {
  using kavri::LanguageModel;
  kavri::NextWordLists lists;
  struct Scored {
    float logProb;
    std::string_view text;
  };
  std::vector<Scored> scored;
  for (LanguageModel::WordId w = 1; w < lm.wordCount(); ++w) {
    const std::string_view word = lm.text(w);
    if (!allHan(word)) continue;
    LanguageModel::State after, unused;
    lm.score(lm.nullState(), w, after);
    scored.clear();
    for (uint32_t k = 0; k < lm.followerCount(w); ++k) {
      const LanguageModel::WordId f = lm.follower(w, k);
      const std::string_view next = lm.text(f);
      if (allHan(next)) scored.push_back({lm.score(after, f, unused), next});
    }
    // Ties go by text, so the same model always gives the same file.
    std::sort(scored.begin(), scored.end(), [](const Scored& x, const Scored& y) {
      return x.logProb != y.logProb ? x.logProb > y.logProb : x.text < y.text;
    });
    size_t functions = 0;
    std::erase_if(scored, [&](const Scored& s) {
      return kFunctionChars.count(s.text) && ++functions > a.functionSlots;
    });
    if (scored.empty()) continue;
    if (scored.size() > a.perWord) scored.resize(a.perWord);
    std::vector<std::string> next;
    for (const Scored& s : scored) next.emplace_back(s.text);
    lists.emplace_back(std::string(word), std::move(next));
  }
  return lists;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!parse(argc, argv, a)) {
    std::cerr
        << "usage: next_words LM.bin OUT.bin [--per-word N] [--function-slots N] [--dump TEXT]\n";
    return 2;
  }
  kavri::LanguageModel lm;
  std::string why;
  if (!lm.load(a.lm, why)) {
    std::cerr << a.lm << ": " << why << "\n";
    return 1;
  }
  const kavri::NextWordLists lists = listsOf(lm, a);
  const std::string bytes = kavri::nextWordTableBytes(lists);
  {
    std::ofstream out(a.out, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cerr << a.out << ": cannot be written\n";
      return 1;
    }
  }
  kavri::NextWordTable table;
  if (!table.load(a.out, why) || !table.verifyChecksum()) {
    std::cerr << a.out << ": does not read back: " << why << "\n";
    return 1;
  }
  for (const auto& [word, next] : lists) {
    const std::vector<std::string_view> got = table.followers(word);
    if (!std::equal(got.begin(), got.end(), next.begin(), next.end())) {
      std::cerr << a.out << ": the followers of " << word << " differ\n";
      return 1;
    }
  }
  if (!a.dump.empty()) {
    std::ofstream dump(a.dump);
    for (const auto& [word, next] : lists) {
      dump << word;
      for (const std::string& n : next) dump << ' ' << n;
      dump << '\n';
    }
  }
  size_t entries = 0;
  for (const auto& l : lists) entries += l.second.size();
  std::printf("next_words: %zu words, %zu next words, %zu bytes\n", lists.size(), entries,
              bytes.size());
  return 0;
}
