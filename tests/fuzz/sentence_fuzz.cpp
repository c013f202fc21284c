// Types, deletes, switches fuzzy pinyin, changes the user's words and loads or drops a word
// trigram model at random; after every step the sentence decoder, which keeps its lattice from
// call to call, must answer exactly as a fresh decoder does, and on inputs of up to eight
// syllables as the exhaustive search does (sentence_oracle.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../unit/lm_fixture.h"
#include "../unit/sentence_oracle.h"
#include "core/dict.h"
#include "fuzz_dir.h"

namespace {

using kavri::Dictionary;
using kavri::Entry;

// Several entries run into each other on purpose: "xian" also reads as "xi" "an", and "zhange" as
// "zhang" "e" or "zhan" "ge". The same list is written out as the dictionary's syllable inventory,
// so a syllable added here is both typed and known.
const char* const kSyllables[] = {"zhong", "guo",   "ren",  "min", "xi",  "an",  "xian", "shi",
                                  "jie",   "zhang", "zhan", "san", "hao", "ni",  "zong", "de",
                                  "fa",    "duo",   "quan", "a",   "e",   "ang", "ge",   "zi"};

// Words of the user's list the fuzzer adds, bumps and removes.
const Entry kUserWords[] = {
    {"中国人", "zhong guo ren", 3, kavri::kTypeLearned, 100, 0},
    {"张三", "zhang san", 1, kavri::kTypeName, 0, 0},
    {"张三丰", "zhang san feng", 1, kavri::kTypeName, 200, 0},
    {"西安", "xi an", 2, kavri::kTypeLearned, 0, 0},
    {"人民", "ren min", 1, kavri::kTypeLearned, 300, 0},
    {"全站", "quan zhan", 1, kavri::kTypeName, 0, 1},
    {"世界", "shi jie", 7, kavri::kTypeLearned, 50, 0},
    {"好", "hao", 4, kavri::kTypeLearned, 10, 0},
};

// The word pairs, triples and clause-boundary lifts, and with model the model's probabilities of
// some words (the decoder then scores every word by them or by its estimate).
void addWordPairs(Dictionary& d, bool model) {
  // The tables are rebuilt from nothing because this runs many times on one dictionary. Clearing
  // is also what drops the word probabilities when model is false.
  d.wordPairs.clear();
  for (auto [a, b, w] :
       std::initializer_list<std::tuple<const char*, const char*, float>>{{"中国", "人民", 1.5f},
                                                                          {"人民", "好", 0.8f},
                                                                          {"的", "世界", 2.0f},
                                                                          {"张", "三", 3.0f},
                                                                          {"是", "的", 0.4f}})
    d.wordPairs.add(a, b, w);
  d.wordPairs.addTriple("中国", "人民", "好", 1.2f);
  d.wordPairs.addTriple("是", "的", "世界", 0.6f);
  d.wordPairs.addBoundary("中", kavri::ClauseSide::Start, 0.5f);
  d.wordPairs.addBoundary("的", kavri::ClauseSide::End, -0.7f);
  if (!model) return;
  // Only some of the dictionary's words get a probability; 好 and 三, for instance, get none, so
  // scored and estimated words meet in one sentence.
  for (auto [w, py, p] : std::initializer_list<std::tuple<const char*, const char*, float>>{
           {"中国", "zhong guo", -3.1f},
           {"中", "zhong", -3.5f},
           {"国", "guo", -3.6f},
           {"人民", "ren min", -3.3f},
           {"的", "de", -1.4f},
           {"是", "shi", -1.9f},
           {"世界", "shi jie", -3.5f},
           {"西安", "xi an", -4.4f},
           {"德法", "de fa", -6.0f}})
    d.wordPairs.addWord(w, py, p);
}

// A word trigram model over some of the words, with back-off weights of both signs, so that
// seams both lift and cost.
void toggleModel(Dictionary& d) {
  // A loaded model is dropped and an absent one is built, so two calls in a row leave the
  // dictionary without a change in this respect.
  if (!d.languageModel.empty()) {
    d.languageModel.clear();
    return;
  }
  kavri::test::ModelBuilder m;
  m.unigram("<unk>", -5.0f);
  for (auto [w, p, b] :
       std::initializer_list<std::tuple<const char*, float, float>>{{"中国", -3.0f, -0.4f},
                                                                    {"中", -3.4f, 0.3f},
                                                                    {"人民", -3.2f, -0.6f},
                                                                    {"人", -2.9f, -0.2f},
                                                                    {"好", -2.8f, 0.1f},
                                                                    {"的", -1.3f, -0.9f},
                                                                    {"是", -1.8f, -0.3f},
                                                                    {"世界", -3.4f, 0.0f},
                                                                    {"张", -3.6f, -0.1f},
                                                                    {"三", -3.3f, 0.0f},
                                                                    {"西安", -4.3f, -0.2f},
                                                                    {"你好", -3.9f, -0.5f}})
    m.unigram(w, p, b);
  // Most word sequences have no entry here and must back off. By the usual rule 中国 then 好 scores
  // -0.4 + -2.8 = -3.2, a cost, while 中 then 人民 scores 0.3 + -3.2 = -2.9, a lift over the unigram.
  m.bigram("中国", "人民", -1.1f, -0.7f);
  m.bigram("人民", "好", -1.9f, 0.2f);
  m.bigram("的", "世界", -1.6f, -0.3f);
  m.bigram("是", "的", -0.6f, -1.2f);
  m.bigram("张", "三", -0.9f);
  m.bigram("你好", "世界", -1.4f);
  m.trigram("中国", "人民", "好", -0.5f);
  m.trigram("是", "的", "世界", -0.8f);
  std::string why;
  if (!d.languageModel.loadBytes(m.bytes(), why)) std::abort();
}

// Built on the first call and shared by all inputs, so whatever an input changes in it has to be
// undone before the next one.
Dictionary& dictionary() {
  static Dictionary* s_dict = [] {
    static const kavri::fuzz::FuzzDir s_dir("sentence");
    std::string path = s_dir.file("syllables.txt");
    {
      // The inner block closes the stream, which flushes the file before load() reads it.
      std::ofstream out(path);
      for (const char* syl : kSyllables) out << syl << '\n';
    }
    auto* d = new Dictionary;
    if (!d->syllables.load(path)) std::abort();
    // Some words compete on equal terms: 德法 and 得法 share both reading and frequency, and 权杖 and 全站
    // differ only in "zhang" against "zhan", which matters once nasal endings are folded.
    const struct {
      const char* word;
      const char* pinyin;
      uint32_t freq;
    } words[] = {{"中国", "zhong guo", 5000}, {"中", "zhong", 900},     {"国", "guo", 800},
                 {"人", "ren", 700},          {"民", "min", 300},       {"人民", "ren min", 4000},
                 {"西", "xi", 500},           {"安", "an", 500},        {"先", "xian", 800},
                 {"世界", "shi jie", 3000},   {"是", "shi", 9000},      {"界", "jie", 100},
                 {"张", "zhang", 400},        {"三", "san", 400},       {"好", "hao", 600},
                 {"你好", "ni hao", 2000},    {"宗", "zong", 300},      {"的", "de", 9000},
                 {"德法", "de fa", 1},        {"得法", "de fa", 1},     {"多", "duo", 700},
                 {"权杖", "quan zhang", 1},   {"全站", "quan zhan", 1}, {"啊", "a", 50}};
    for (const auto& w : words) d->systemItems.add(w.word, w.pinyin, w.freq);
    // Each key joins a character, the letter L, the character that precedes it and the reading, as
    // 国 after 中 read "guo".
    d->pairFreqs = {{"国L中guo", 100}, {"民L人min", 5000}, {"界L世jie", 70}, {"三L张san", 900}};
    addWordPairs(*d, false);
    return d;
  }();
  return *s_dict;
}

// Flattens a candidate list into one line per candidate, in list order, so that comparing two
// strings also catches a changed order, score, type or syllable end.
std::string textOf(const std::vector<kavri::Candidate>& list) {
  std::ostringstream o;
  for (const kavri::Candidate& c : list) {
    o << c.word << ' ' << c.pinyin << ' ' << c.score << ' ' << int(c.type);
    for (uint16_t e : c.sylEnds) o << ',' << e;
    o << '\n';
  }
  return o.str();
}

// The low three bits of op pick one of the eight words and bit 3 picks the action. Bytes 112 to
// 119 add the word or, if it is there, bump it; 120 to 127 remove it. So 115 adds 西安 and 123 takes
// it out again; removing an absent word changes nothing.
void changeUserWord(Dictionary& d, uint8_t op) {
  const Entry& w = kUserWords[op % std::size(kUserWords)];
  auto& items = d.userItems;
  auto it = std::find_if(items.begin(), items.end(), [&](const Dictionary::Item& item) {
    return item.entry.word == w.word && item.entry.pinyin == w.pinyin;
  });
  if (op & 0x08) {
    if (it != items.end()) items.erase(it);
  } else if (it != items.end()) {
    it->entry.freq += 1;
    it->entry.lastUsed += 1000;
  } else {
    items.push_back({Dictionary::keyOf(w.pinyin), w});
  }
  // A new word was appended at the end, so the order is restored first and the index rebuilt after
  // it, once positions are final.
  std::sort(items.begin(), items.end(), kavri::itemLess);
  d.rebuildInitialIndex();
}

}  // namespace

// Each of the first 64 bytes is one step: below 96 it types, below 112 it deletes, below 128 it
// edits the user's words, below 144 it switches an option or model, and above that it is skipped
// without a check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Dictionary& d = dictionary();
  // Kept across inputs too, as the engine keeps it across compositions.
  static kavri::SentenceDecoder decoder;
  // The dictionary goes back to its starting state, but the decoder does not, so it has to notice
  // that the words changed beneath it.
  d.userItems.clear();
  d.rebuildInitialIndex();
  if (d.wordPairs.hasWordScores()) addWordPairs(d, false);
  if (!d.languageModel.empty()) toggleModel(d);
  kavri::FuzzyOptions fuzzy = kavri::kFoldAll;
  std::string input;
  for (size_t i = 0; i < size && i < 64; ++i) {
    uint8_t b = data[i];
    if (b < 96) {
      // Tested before appending, so the input can reach 53 letters: 48 plus a five-letter
      // syllable. A skipped byte changes nothing, hence no new comparison.
      if (input.size() > 48) continue;
      if (b < 64) {
        input += kSyllables[b % std::size(kSyllables)];
      } else if (b == 95) {
        input += '\'';
      } else {
        // Bytes 64 to 94 cover the whole alphabet, 64 giving 'm' and 78 giving 'a', which yields
        // half-typed syllables and letters that fit none.
        input += static_cast<char>('a' + b % 26);
      }
    } else if (b < 112) {
      // Takes off one letter, not a syllable, so "zhong" becomes "zhon". On empty input the checks
      // still run.
      if (!input.empty()) input.pop_back();
    } else if (b < 128) {
      // From here on the letters stay the same while the data or options change, so a lattice
      // reused on the strength of equal input alone would give a stale answer.
      changeUserWord(d, b);
    } else if (b < 132) {
      fuzzy.flatRising = !fuzzy.flatRising;
    } else if (b < 136) {
      fuzzy.nasal = !fuzzy.nasal;
    } else if (b < 140) {
      addWordPairs(d, !d.wordPairs.hasWordScores());
    } else if (b < 144) {
      toggleModel(d);
    } else {
      continue;
    }
    std::vector<kavri::Candidate> kept;
    d.decodeSentence(input, fuzzy, decoder, kept, 8);
    std::vector<kavri::Candidate> fresh;
    // Same dictionary, options and limit as the call above, but without the kept decoder; any
    // difference therefore comes from state carried between calls.
    d.decodeSentence(input, fuzzy, fresh, 8);
    if (textOf(kept) != textOf(fresh)) {
      fprintf(stderr, "input %s\nKEPT\n%s\nFRESH\n%s\n", input.c_str(), textOf(kept).c_str(),
              textOf(fresh).c_str());
      std::abort();
    }
    // By now both lists are equal, so testing the fresh one against the oracle covers the kept one
    // too. An empty string means agreement.
    std::string why = kavri::test::disagreement(d, input, fuzzy, fresh);
    if (!why.empty()) {
      fprintf(stderr, "input %s\nORACLE\n%s\nDECODED\n%s\n", input.c_str(), why.c_str(),
              textOf(fresh).c_str());
      std::abort();
    }
  }
  return 0;
}
