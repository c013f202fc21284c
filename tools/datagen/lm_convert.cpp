// Converts libime's word trigram model (zh_CN.lm, a KenLM binary file of the "trie with
// quantization and array-compressed pointers" kind) into kavri's own language-model file,
// which the program maps and reads in place (src/core/lm/language_model.h describes the
// layout). Written from KenLM's published format; nothing of its code is used.
//
//   lm_convert IN.lm OUT.bin
//
// The source stores its n-grams as a reversed trie (a word, then the words before it), with
// bit-packed entries, 8-bit codes into per-order tables of probabilities and back-off weights,
// and the high bits of the child pointers in a separate offset array. Here every n-gram is
// walked once, the vocabulary is renumbered in UTF-8 byte order, and the bigrams and trigrams
// are written forward (history first) as sorted arrays, keeping the source's 8-bit codes and
// tables so that no value changes; only the bigrams that are contexts (with trigrams or a
// back-off weight) get a trigram range and a back-off code, and a trigram names its word by
// its place among the followers of the word before. A trigram whose first two words are not a
// bigram can never be reached by a scorer that carries its history as a bigram (the source's
// own state drops such a history too), nor one whose last two are not (the reader asks for
// the trigram only once it has found that bigram), so both are counted and left out.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---- the source file ----

constexpr char kKenlmMagic[] = "mmap lm http://kheafield.com/code format version 5\n";
constexpr size_t kSanitySize = 88;       // magic (56) + 3 floats + 3 u32 + u64
constexpr size_t kFixedParamsSize = 20;  // order, multiplier, model type, has vocab, version
constexpr int kQuantArrayTrie = 5;

uint64_t align8(uint64_t v) {
  return (v + 7) / 8 * 8;
}

uint8_t requiredBits(uint64_t maxValue) {
  uint8_t bits = 0;
  while (maxValue) {
    ++bits;
    maxValue >>= 1;
  }
  return bits;
}

// The number of high bits of a child pointer the source moves to its offset array: the one
// that costs least, as the source chose it when it was built.
uint8_t chopBits(uint64_t maxOffset, uint64_t maxNext, uint8_t configured) {
  uint8_t required = requiredBits(maxNext);
  uint8_t best = 0;
  int64_t lowest = INT64_MAX;
  for (uint8_t chop = 0; chop <= std::min(required, configured); ++chop) {
    int64_t change = static_cast<int64_t>(maxNext >> (required - chop)) * 64 -
                     static_cast<int64_t>(maxOffset) * chop;
    if (change < lowest) {
      lowest = change;
      best = chop;
    }
  }
  return best;
}

struct Source {
  std::string bytes;
  uint64_t counts[3] = {};
  uint8_t probBits = 0, backoffBits = 0;
  // Tables of the quantized values: bigram probabilities and back-offs, trigram probabilities.
  const float* bigramProbTable = nullptr;
  const float* bigramBackoffTable = nullptr;
  const float* trigramProbTable = nullptr;
  struct Unigram {
    float prob, backoff;
    uint64_t next;
  };
  std::vector<Unigram> unigrams;
  // Bigram entries (the middle level).
  uint64_t midBase = 0;  // byte offset of the packed entries
  uint8_t wordBits = 0, midTotal = 0, inlineBits = 0;
  std::vector<uint64_t> offsets;  // the offset array of child pointers' high bits
  uint64_t longBase = 0;
  uint8_t longTotal = 0;
  std::vector<std::string> words;

  uint64_t readBits(uint64_t base, uint64_t bit, uint8_t length) const {
    uint64_t v;
    std::memcpy(&v, bytes.data() + base + (bit >> 3), 8);
    return (v >> (bit & 7)) & ((length == 64) ? ~0ull : ((1ull << length) - 1));
  }
  // The child range of bigram entry j in the trigram level.
  uint64_t midNext(uint64_t j) const {
    uint64_t high = std::upper_bound(offsets.begin(), offsets.end(), j) - offsets.begin() - 1;
    uint64_t low = readBits(midBase, j * midTotal + wordBits + probBits + backoffBits, inlineBits);
    return (high << inlineBits) | low;
  }
};

bool fail(const std::string& why) {
  std::cerr << "lm_convert: " << why << "\n";
  return false;
}

bool readSource(const std::string& path, Source& s) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read " + path);
  s.bytes.assign(std::istreambuf_iterator<char>(in), {});
  const std::string& b = s.bytes;
  if (b.size() < 200 || std::memcmp(b.data(), kKenlmMagic, sizeof(kKenlmMagic) - 1) != 0)
    return fail("not a KenLM binary file of format version 5");
  float sanity[3];
  std::memcpy(sanity, b.data() + 56, 12);
  if (sanity[0] != 0.0f || sanity[1] != 1.0f || sanity[2] != -0.5f)
    return fail("test values do not match (another architecture?)");
  const char* fixed = b.data() + kSanitySize;
  uint8_t order = static_cast<uint8_t>(fixed[0]);
  int32_t modelType;
  std::memcpy(&modelType, fixed + 8, 4);
  bool hasVocab = fixed[12] != 0;
  if (order != 3) return fail("expected a trigram model");
  if (modelType != kQuantArrayTrie) return fail("expected a quantized trie with array pointers");
  if (!hasVocab) return fail("the file lacks its vocabulary strings");
  std::memcpy(s.counts, b.data() + kSanitySize + kFixedParamsSize, 24);
  const uint64_t c0 = s.counts[0], c1 = s.counts[1], c2 = s.counts[2];

  uint64_t at = align8(kSanitySize + kFixedParamsSize + 8 * order);
  at += 8 + 8 * c0;  // the sorted word hashes, not needed: the strings give the words
  // Quantization: a header byte for the version and the two bit widths, then the tables.
  const uint64_t quant = at;
  s.probBits = static_cast<uint8_t>(b[quant + 1]);
  s.backoffBits = static_cast<uint8_t>(b[quant + 2]);
  if (s.probBits != 8 || s.backoffBits != 8) return fail("expected 8-bit quantization");
  auto table = [&](uint64_t off) { return reinterpret_cast<const float*>(b.data() + off); };
  s.bigramProbTable = table(quant + 8);
  s.bigramBackoffTable = table(quant + 8 + 4 * 256);
  s.trigramProbTable = table(quant + 8 + 8 * 256);
  at = quant + 8 + 12 * 256;
  // Unigrams: prob, back-off and the first child, c0 + 2 records.
  s.unigrams.resize(c0 + 1);
  for (uint64_t i = 0; i <= c0; ++i) std::memcpy(&s.unigrams[i], b.data() + at + 16 * i, 16);
  at += (c0 + 2) * 16;
  // Bigram level: the offset array (8-byte header, 8-aligned), then the packed entries.
  const uint64_t midStart = at;
  if (b[midStart] != 0) return fail("unknown pointer-compression version");
  uint8_t configured = static_cast<uint8_t>(b[midStart + 1]);
  uint8_t required = requiredBits(c2);
  uint8_t chop = chopBits(c1 + 1, c2, configured);
  uint64_t arrayCount = (c2 >> (required - chop)) + 1;
  uint64_t arrayAt = align8(midStart) + 8;
  s.offsets.resize(arrayCount);
  std::memcpy(s.offsets.data(), b.data() + arrayAt, 8 * arrayCount);
  uint64_t bhikshaSize = 8 * (1 + arrayCount) + 7;
  s.inlineBits = required - chop;
  s.wordBits = requiredBits(c0);
  s.midTotal = s.wordBits + s.probBits + s.backoffBits + s.inlineBits;
  s.midBase = midStart + bhikshaSize;
  at = s.midBase + ((1 + c1) * s.midTotal + 7) / 8 + 8;
  s.longBase = at;
  s.longTotal = s.wordBits + s.probBits;
  at += ((1 + c2) * s.longTotal + 7) / 8 + 8;
  // The vocabulary strings follow, <unk> first, NUL after each.
  if (b.size() < at + 6 || std::memcmp(b.data() + at, "<unk>", 6) != 0)
    return fail("the vocabulary is not where the layout says");
  for (uint64_t p = at; p < b.size();) {
    uint64_t e = b.find('\0', p);
    if (e == std::string::npos) return fail("unterminated vocabulary string");
    s.words.emplace_back(b, p, e - p);
    p = e + 1;
  }
  if (s.words.size() != c0) return fail("vocabulary size differs from the unigram count");
  if (s.unigrams[c0].next != c1) return fail("unigram pointers do not end at the bigram count");
  if (s.midNext(c1) != c2) return fail("bigram pointers do not end at the trigram count");
  return true;
}

// ---- the output file ----

struct Bigram {
  uint32_t prev, word;
  uint8_t prob, backoff;
  uint64_t srcIndex;  // its entry in the source, whose children are its trigrams
};
struct Trigram {
  uint32_t first, second, word;
  uint8_t prob;
};

uint64_t fnv1a(const char* p, size_t n, uint64_t h = 1469598103934665603ull) {
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(p[i]);
    h *= 1099511628211ull;
  }
  return h;
}

template <class T>
void put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
void pad8(std::string& out) {
  out.resize(align8(out.size()), '\0');
}

bool convert(const Source& s, const std::string& outPath) {
  const uint64_t c0 = s.counts[0], c1 = s.counts[1], c2 = s.counts[2];
  // Renumber the words in byte order of their text, <unk> staying 0.
  std::vector<uint32_t> order(c0);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin() + 1, order.end(),
            [&](uint32_t a, uint32_t b) { return s.words[a] < s.words[b]; });
  std::vector<uint32_t> newId(c0);
  for (uint32_t i = 0; i < c0; ++i) newId[order[i]] = i;

  std::vector<Bigram> bigrams;
  bigrams.reserve(c1);
  for (uint64_t w = 0; w < c0; ++w) {
    for (uint64_t j = s.unigrams[w].next; j < s.unigrams[w + 1].next; ++j) {
      uint64_t bit = j * s.midTotal;
      uint32_t prev = static_cast<uint32_t>(s.readBits(s.midBase, bit, s.wordBits));
      uint8_t backoff = static_cast<uint8_t>(s.readBits(s.midBase, bit + s.wordBits, 8));
      uint8_t prob = static_cast<uint8_t>(s.readBits(s.midBase, bit + s.wordBits + 8, 8));
      if (prev >= c0) return fail("bigram word out of range");
      bigrams.push_back({newId[prev], newId[w], prob, backoff, j});
    }
  }
  std::vector<Trigram> trigrams;
  trigrams.reserve(c2);
  for (const Bigram& bg : bigrams) {
    for (uint64_t k = s.midNext(bg.srcIndex); k < s.midNext(bg.srcIndex + 1); ++k) {
      uint64_t bit = k * s.longTotal;
      uint32_t first = static_cast<uint32_t>(s.readBits(s.longBase, bit, s.wordBits));
      uint8_t prob = static_cast<uint8_t>(s.readBits(s.longBase, bit + s.wordBits, 8));
      if (first >= c0) return fail("trigram word out of range");
      trigrams.push_back({newId[first], bg.prev, bg.word, prob});
    }
  }
  auto byKey = [](const Bigram& a, const Bigram& b) {
    return a.prev != b.prev ? a.prev < b.prev : a.word < b.word;
  };
  std::sort(bigrams.begin(), bigrams.end(), byKey);
  // Each trigram under the index of its history bigram.
  std::vector<std::pair<uint32_t, Trigram>> placed;
  placed.reserve(trigrams.size());
  size_t unreachable = 0;
  for (const Trigram& t : trigrams) {
    Bigram key{t.first, t.second, 0, 0, 0};
    auto it = std::lower_bound(bigrams.begin(), bigrams.end(), key, byKey);
    if (it == bigrams.end() || it->prev != t.first || it->word != t.second) {
      ++unreachable;
      continue;
    }
    placed.push_back({static_cast<uint32_t>(it - bigrams.begin()), t});
  }
  std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.word < b.second.word;
  });
  if (bigrams.size() >= (1u << 24) || placed.size() >= (1u << 24)) return fail("model too large");
  // Where each word's bigrams begin, and each trigram's word as its place among the followers
  // of its second word: the reader reaches a trigram only through that bigram, so a trigram
  // without it is left out too (its probability still counts in the bounds below, as before).
  std::vector<uint32_t> firstBigram(c0 + 1);
  for (uint32_t w = 0, b = 0; w <= c0; ++w) {
    while (b < bigrams.size() && bigrams[b].prev < w) ++b;
    firstBigram[w] = b;
  }
  std::vector<std::pair<uint32_t, Trigram>> kept;
  std::vector<uint16_t> places;
  kept.reserve(placed.size());
  places.reserve(placed.size());
  size_t suffixless = 0;
  for (const auto& entry : placed) {
    const Trigram& t = entry.second;
    auto from = bigrams.begin() + firstBigram[t.second];
    auto to = bigrams.begin() + firstBigram[t.second + 1];
    Bigram key{t.second, t.word, 0, 0, 0};
    auto it = std::lower_bound(from, to, key, byKey);
    if (it == to || it->word != t.word) {
      ++suffixless;
      continue;
    }
    if (it - from > UINT16_MAX) return fail("a word with too many followers");
    kept.push_back(entry);
    places.push_back(static_cast<uint16_t>(it - from));
  }

  if (c0 > (3u << 16)) return fail("too many words for three 16-bit parts of ids");

  // Body (everything after the header), in the reader's section order.
  std::string body;
  for (int i = 0; i < 256; ++i) put(body, s.bigramProbTable[i]);
  for (int i = 0; i < 256; ++i) put(body, s.bigramBackoffTable[i]);
  for (int i = 0; i < 256; ++i) put(body, s.trigramProbTable[i]);
  // Bounds of log10 P(word | any history), for searches that prune on them: the highest and
  // lowest of its trigrams, of its bigrams with the extreme bigram back-off, and of its own
  // probability with both extreme back-offs.
  std::vector<float> hi(c0), lo(c0);
  {
    float uniHi = 0, uniLo = 0, biHi = 0, biLo = 0;
    for (uint64_t w = 0; w < c0; ++w) {
      uniHi = std::max(uniHi, s.unigrams[w].backoff);
      uniLo = std::min(uniLo, s.unigrams[w].backoff);
    }
    for (const Bigram& bg : bigrams) {
      biHi = std::max(biHi, s.bigramBackoffTable[bg.backoff]);
      biLo = std::min(biLo, s.bigramBackoffTable[bg.backoff]);
    }
    for (uint32_t i = 0; i < c0; ++i) {
      hi[i] = s.unigrams[order[i]].prob + uniHi + biHi;
      lo[i] = s.unigrams[order[i]].prob + uniLo + biLo;
    }
    for (const Bigram& bg : bigrams) {
      float p = s.bigramProbTable[bg.prob];
      hi[bg.word] = std::max(hi[bg.word], p + biHi);
      lo[bg.word] = std::min(lo[bg.word], p + biLo);
    }
    for (const auto& [ctx, t] : placed) {
      float p = s.trigramProbTable[t.prob];
      hi[t.word] = std::max(hi[t.word], p);
      lo[t.word] = std::min(lo[t.word], p);
    }
  }
  // Each word's entry: its values, then where its bigrams and its text begin; one more entry
  // holds the ends.
  std::string blob;
  {
    size_t b = 0;
    for (uint32_t w = 0; w <= c0; ++w) {
      while (b < bigrams.size() && bigrams[b].prev < w) ++b;
      bool word = w < c0;
      put(body, word ? s.unigrams[order[w]].prob : 0.0f);
      put(body, word ? s.unigrams[order[w]].backoff : 0.0f);
      put(body, word ? hi[w] : 0.0f);
      put(body, word ? lo[w] : 0.0f);
      put(body, static_cast<uint32_t>(b));
      put(body, static_cast<uint32_t>(blob.size()));
      // Of its bigrams, those to words below 2^16 and below 2^17.
      size_t end = b;
      while (end < bigrams.size() && bigrams[end].prev == w) ++end;
      for (uint32_t bound : {1u << 16, 2u << 16}) {
        size_t below = 0;
        while (b + below < end && bigrams[b + below].word < bound) ++below;
        if (below > UINT16_MAX) return fail("a word with too many followers");
        put(body, static_cast<uint16_t>(below));
      }
      if (word) blob += s.words[order[w]];
    }
  }
  for (const Bigram& bg : bigrams) put(body, static_cast<uint16_t>(bg.word));
  for (const Bigram& bg : bigrams) put(body, bg.prob);
  pad8(body);
  // The contexts: the bigrams with trigrams or a back-off weight other than nothing (either
  // zero); after any other bigram only its last word matters.
  std::vector<uint32_t> trigramStart(bigrams.size() + 1);
  {
    size_t t = 0;
    for (uint32_t i = 0; i <= bigrams.size(); ++i) {
      while (t < kept.size() && kept[t].first < i) ++t;
      trigramStart[i] = static_cast<uint32_t>(t);
    }
  }
  std::vector<uint32_t> contexts;
  {
    uint32_t bits = 0, before = 0;
    for (uint32_t i = 0; i < bigrams.size(); ++i) {
      if (i % 32 == 0) before = static_cast<uint32_t>(contexts.size()), bits = 0;
      bool context = trigramStart[i + 1] != trigramStart[i] ||
                     s.bigramBackoffTable[bigrams[i].backoff] != 0.0f;
      if (context) {
        bits |= 1u << (i % 32);
        contexts.push_back(trigramStart[i] | uint32_t(bigrams[i].backoff) << 24);
      }
      if (i % 32 == 31 || i + 1 == bigrams.size()) {
        put(body, before);
        put(body, bits);
      }
    }
  }
  for (uint32_t v : contexts) put(body, v);
  put(body, static_cast<uint32_t>(kept.size()));
  uint32_t slots = 1;
  while (slots < c0 + c0 / 2) slots <<= 1;
  std::vector<uint32_t> hash(slots, 0);
  for (uint32_t i = 0; i < c0; ++i) {
    const std::string& w = s.words[order[i]];
    uint64_t h = fnv1a(w.data(), w.size());
    for (uint32_t at = h & (slots - 1);; at = (at + 1) & (slots - 1)) {
      if (hash[at] == 0) {
        hash[at] = (i + 1) | static_cast<uint32_t>(h >> 50) << 18;
        break;
      }
    }
  }
  for (uint32_t v : hash) put(body, v);
  for (uint16_t place : places) put(body, place);
  for (const auto& [ctx, t] : kept) put(body, t.prob);
  body += blob;
  pad8(body);

  auto idOf = [&](std::string_view w) -> uint32_t {
    auto it = std::lower_bound(order.begin() + 1, order.end(), w,
                               [&](uint32_t a, std::string_view x) { return s.words[a] < x; });
    return (it != order.end() && s.words[*it] == w) ? static_cast<uint32_t>(it - order.begin()) : 0;
  };
  std::string head;
  head.append("KVRLM\0\0\0", 8);
  put(head, uint32_t{4});  // version
  put(head, static_cast<uint32_t>(c0));
  put(head, static_cast<uint32_t>(bigrams.size()));
  put(head, static_cast<uint32_t>(kept.size()));
  put(head, slots);
  put(head, static_cast<uint32_t>(blob.size()));
  put(head, idOf("<s>"));
  put(head, idOf("</s>"));
  put(head, uint64_t{64 + body.size()});
  put(head, fnv1a(body.data(), body.size()));
  put(head, static_cast<uint32_t>(contexts.size()));
  head.resize(64, '\0');

  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out << head << body;
  if (!out.flush()) return fail("cannot write " + outPath);
  std::printf(
      "%llu words, %zu bigrams (%zu contexts), %zu trigrams (%zu left out: %zu without their "
      "first two words as a bigram, %zu without their last two), %zu bytes\n",
      static_cast<unsigned long long>(c0), bigrams.size(), contexts.size(), kept.size(),
      unreachable + suffixless, unreachable, suffixless, head.size() + body.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lm_convert IN.lm OUT.bin\n";
    return 2;
  }
  Source source;
  if (!readSource(argv[1], source)) return 1;
  return convert(source, argv[2]) ? 0 : 1;
}
