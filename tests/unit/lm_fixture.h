// Builds small word trigram model files (the format of core/lm/language_model.h) from listed
// n-grams, for tests and fuzz targets that need a model whose every score is known.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kavri::test {

// Writes a model file in the format language_model.h describes, from listed n-grams.
class ModelBuilder {
 public:
  // Listing the same word again replaces its scores. The n-grams may be added in any order, since
  // bytes() sorts them by word id.
  void unigram(const std::string& w, float prob, float backoff = 0.0f) {
    unigrams_[w] = {prob, backoff};
  }
  void bigram(const std::string& a, const std::string& b, float prob, float backoff = 0.0f) {
    bigrams_[{a, b}] = {prob, backoff};
  }
  void trigram(const std::string& a, const std::string& b, const std::string& c, float prob) {
    trigrams_[{a, b, c}] = prob;
  }

  // The file's bytes. Bounds of each word's scores are written loose (0 and -99).
  std::string bytes() {
    // A word's id is its position here. With b and a listed, <unk> is 0, a is 1 and b is 2.
    std::vector<std::string> words = {"<unk>"};
    for (auto& [w, v] : unigrams_)
      if (w != "<unk>") words.push_back(w);  // a std::map keeps byte order
    auto id = [&](const std::string& w) {    // <unk> (0) for a word not listed, as <s> may be
      auto it = std::find(words.begin(), words.end(), w);
      return it == words.end() ? 0u : uint32_t(it - words.begin());
    };
    std::vector<float> bp, bb, tp;
    // Gives the score's position in its table, adding it when new, so equal scores share a code.
    // Codes are later stored in one byte, so a table can hold at most 256 different values.
    auto code = [](std::vector<float>& t, float v) {
      auto it = std::find(t.begin(), t.end(), v);
      if (it == t.end()) t.push_back(v), it = t.end() - 1;
      return uint32_t(it - t.begin());
    };
    struct Bi {
      uint32_t a, b, prob, backoff;
    };
    std::vector<Bi> bis;
    for (auto& [k, v] : bigrams_)
      bis.push_back({id(k.first), id(k.second), code(bp, v.first), code(bb, v.second)});
    // The map's string order is not id order, because <unk> and unlisted words are 0 wherever
    // their text sorts. Sorting by id puts each word's followers side by side.
    std::sort(bis.begin(), bis.end(),
              [](const Bi& x, const Bi& y) { return std::tie(x.a, x.b) < std::tie(y.a, y.b); });
    struct Tri {
      uint32_t ctx, c, place, prob;
    };
    // A trigram is written under its first two words' bigram, its word by its place among
    // the second word's followers; without either bigram it could not be reached.
    std::vector<Tri> tris;
    auto bigramOf = [&](uint32_t a, uint32_t b) {
      return std::find_if(bis.begin(), bis.end(),
                          [&](const Bi& x) { return x.a == a && x.b == b; });
    };
    for (auto& [k, v] : trigrams_) {
      uint32_t a = id(std::get<0>(k)), b = id(std::get<1>(k)), c = id(std::get<2>(k));
      auto ctx = bigramOf(a, b), last = bigramOf(b, c);
      if (ctx == bis.end() || last == bis.end()) continue;
      // With bigrams (1,2), (2,1), (2,3), the trigram 1 2 3 has context row 0. Word 2's followers
      // start at row 1 and (2,3) is row 2, so the place is 1.
      auto first = std::find_if(bis.begin(), bis.end(), [&](const Bi& x) { return x.a == b; });
      tris.push_back({uint32_t(ctx - bis.begin()), c, uint32_t(last - first), code(tp, v)});
    }
    std::sort(tris.begin(), tris.end(), [](const Tri& x, const Tri& y) {
      return std::tie(x.ctx, x.c) < std::tie(y.ctx, y.c);
    });
    std::string body;
    auto put = [&](auto v) { body.append(reinterpret_cast<const char*>(&v), sizeof v); };
    // Pads to a multiple of 8 counted from the file's start, header included: a body of 13 bytes
    // grows to 16.
    auto pad = [&] { body.resize((body.size() + 64 + 7) / 8 * 8 - 64, '\0'); };
    for (auto* t : {&bp, &bb, &tp}) {
      t->resize(256, 0.0f);
      for (float v : *t) put(v);
    }
    std::string blob;
    // One record more than there are words: its bigram and text offsets mark where the last word's
    // ranges end.
    for (uint32_t w = 0, b = 0; w <= words.size(); ++w) {
      while (b < bis.size() && bis[b].a < w) ++b;
      std::pair<float, float> v{0.0f, 0.0f};
      if (w < words.size()) {
        auto it = unigrams_.find(words[w]);
        v = it == unigrams_.end() ? std::pair{-9.0f, 0.0f} : it->second;
      }
      put(v.first);
      put(v.second);
      put(0.0f);  // bounds: not worked out for the fixture
      put(-99.0f);
      put(b);
      put(uint32_t(blob.size()));
      // Only the low 16 bits of a follower's id are stored below. These counts of followers under
      // 65536 and under 131072 restore the rest: id 70000 is stored as 4464 and sits past the
      // first count, so 65536 is added back.
      for (uint32_t bound : {1u << 16, 2u << 16}) {
        uint16_t below = 0;
        while (b + below < bis.size() && bis[b + below].a == w && bis[b + below].b < bound) ++below;
        put(below);
      }
      if (w < words.size()) blob += words[w];
    }
    for (auto& b : bis) put(uint16_t(b.b));
    for (auto& b : bis) put(uint8_t(b.prob));
    pad();
    // starts[i] is the first trigram of bigram i, and the extra last entry is the total, so
    // starts[i + 1] always ends the range.
    std::vector<uint32_t> starts(bis.size() + 1), contexts;
    for (uint32_t i = 0, t = 0; i <= bis.size(); ++i) {
      while (t < tris.size() && tris[t].ctx < i) ++t;
      starts[i] = t;
    }
    // Only bigrams with trigrams or a nonzero backoff get a context. Each block of 32 stores the
    // contexts before it and a bit per bigram: with 5 before and bits 1 and 3 set, bigram 3 of the
    // block has context 6.
    for (uint32_t i = 0, bits = 0, before = 0; i < bis.size(); ++i) {
      if (i % 32 == 0) before = uint32_t(contexts.size()), bits = 0;
      if (starts[i + 1] != starts[i] || bb[bis[i].backoff] != 0.0f) {
        bits |= 1u << (i % 32);
        // The trigram start takes the low 24 bits and the backoff code the top 8, so start 5 with
        // code 2 gives 0x02000005.
        contexts.push_back(starts[i] | bis[i].backoff << 24);
      }
      if (i % 32 == 31 || i + 1 == bis.size()) put(before), put(bits);
    }
    for (uint32_t c : contexts) put(c);
    // Ends the last context's trigram range, as the next context's start does for the others.
    put(uint32_t(tris.size()));
    // A power of two lets a mask replace the modulo, and the spare slots guarantee that probing
    // meets an empty one: 3 words need at least 5 slots and get 8.
    uint32_t slots = 1;
    while (slots < words.size() * 3 / 2 + 1) slots <<= 1;
    std::vector<uint32_t> table(slots, 0);
    for (uint32_t i = 0; i < words.size(); ++i) {
      uint64_t h = fnv(words[i]);
      uint32_t at = uint32_t(h) & (slots - 1);
      while (table[at]) at = (at + 1) & (slots - 1);
      // The id is stored plus one because 0 means an empty slot. The hash's top 14 bits fill the
      // space above bit 18, so ids must stay below 2^18 - 1.
      table[at] = (i + 1) | uint32_t(h >> 50) << 18;
    }
    for (uint32_t v : table) put(v);
    for (auto& t : tris) put(uint16_t(t.place));
    for (auto& t : tris) put(uint8_t(t.prob));
    body += blob;
    pad();
    std::string head("KVRLM\0\0\0", 8);
    auto hput = [&](auto v) { head.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (uint32_t v : {4u, uint32_t(words.size()), uint32_t(bis.size()), uint32_t(tris.size()),
                       slots, uint32_t(blob.size()), id("<s>"), id("</s>")})
      hput(v);
    hput(uint64_t(64 + body.size()));
    // Taken after the last padding, since the checksum covers the whole body but not the header.
    hput(fnv(body));
    hput(uint32_t(contexts.size()));
    head.resize(64, '\0');
    return head + body;
  }

 private:
  static uint64_t fnv(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    // The cast stops bytes above 127 from being sign-extended where char is signed, which would
    // change the hash of Chinese words.
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
  }
  std::map<std::string, std::pair<float, float>> unigrams_;
  std::map<std::pair<std::string, std::string>, std::pair<float, float>> bigrams_;
  std::map<std::tuple<std::string, std::string, std::string>, float> trigrams_;
};

}  // namespace kavri::test
