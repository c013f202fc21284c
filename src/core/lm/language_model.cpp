// The mapped word trigram model. A seam asks for two words' entries, one search of the
// history's followers whose ids share the word's top bits (a few dozen on average, many
// thousands after the commonest words; nineteen searches in twenty find nothing) and, after a
// context, one of its trigrams; whether a bigram is a context and which one is read from a bit and
// a count beside it, so that the bigrams that are none cost no more than their id and code.
#include "core/lm/language_model.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/binary_read.h"

namespace kavri {

namespace {

using binary::align8;
using binary::fnv1a;
using binary::readU32;
using binary::readU64;

constexpr char kMagic[8] = {'K', 'V', 'R', 'L', 'M', 0, 0, 0};
constexpr uint32_t kVersion = 4;
constexpr size_t kHeaderSize = 64;
constexpr uint32_t kSlotIdBits = 18;
// A bigram names its word by 16 bits within one of three parts of a history's range.
constexpr uint32_t kParts = 3;
constexpr uint32_t kMaxWords = kParts << 16;
constexpr uint32_t kMaxCount = 1u << 24;
constexpr uint32_t kStartMask = kMaxCount - 1;
// Hash slots: word id + 1 in the low bits, the rest a tag of the text's hash.
constexpr uint32_t kSlotIdMask = (1u << kSlotIdBits) - 1;
constexpr uint32_t kTagShift = 50;

// The item of a sorted range [begin, end) of 16-bit values (ids, places) equal to value, or
// nullptr. Branch-free halving: whether a step goes left or right cannot be foreseen.
[[gnu::always_inline]] inline const uint16_t* find16(const uint16_t* begin, const uint16_t* end,
                                                     uint16_t value) {
  size_t n = static_cast<size_t>(end - begin);
  if (n == 0) return nullptr;
  const uint16_t* base = begin;
  while (n > 1) {
    size_t half = n / 2;
    base = base[half] < value ? base + half : base;
    n -= half;
  }
  base += *base < value;
  return (base != end && *base == value) ? base : nullptr;
}

}  // namespace

bool LanguageModel::load(const std::string& pathUtf8, std::string& why) {
  clear();
  FileText file;
  if (!file.open(pathUtf8)) {
    why = "cannot be read";
    return false;
  }
  return adopt(std::move(file), why);
}

bool LanguageModel::loadBytes(std::string bytes, std::string& why) {
  clear();
  return adopt(FileText(std::move(bytes)), why);
}

void LanguageModel::clear() {
  *this = LanguageModel();
}

bool LanguageModel::adopt(FileText file, std::string& why) {
  std::string_view b = file.view();
  if (b.size() < kHeaderSize || std::memcmp(b.data(), kMagic, 8) != 0) {
    why = "not a language-model file";
    return false;
  }
  if (readU32(b.data() + 8) != kVersion) {
    why = "unknown version";
    return false;
  }
  const char* h = b.data();
  uint32_t words = readU32(h + 12), bigrams = readU32(h + 16), trigrams = readU32(h + 20);
  uint32_t slots = readU32(h + 24), stringBytes = readU32(h + 28), begin = readU32(h + 32);
  uint32_t contexts = readU32(h + 56);
  if (words == 0 || words > kMaxWords || bigrams >= kMaxCount || trigrams >= kMaxCount ||
      contexts > bigrams || slots <= words || (slots & (slots - 1)) != 0 || begin >= words) {
    why = "implausible counts";
    return false;
  }
  // The layout the counts give; every section must end inside the file, the last at its end.
  uint64_t at = kHeaderSize;
  auto take = [&](uint64_t bytes) {
    uint64_t start = at;
    at += bytes;
    return start;
  };
  uint64_t tables = take(3 * 256 * 4);
  uint64_t wordsAt = take((uint64_t{words} + 1) * sizeof(Word));
  uint64_t bigramWords = take(uint64_t{bigrams} * 2);
  uint64_t bigramCodes = take(bigrams);
  at = align8(at);
  uint64_t blocks = take((uint64_t{bigrams} + 31) / 32 * sizeof(ContextBlock));
  uint64_t contextStarts = take((uint64_t{contexts} + 1) * 4);
  uint64_t hashSlots = take(uint64_t{slots} * 4);
  uint64_t trigramPlaces = take(uint64_t{trigrams} * 2);
  uint64_t trigramCodes = take(trigrams);
  uint64_t strings = take(stringBytes);
  at = align8(at);
  if (at != b.size() || readU64(h + 40) != b.size()) {
    why = "size does not match its counts";
    return false;
  }
  auto u32s = [&](uint64_t off) { return reinterpret_cast<const uint32_t*>(h + off); };
  const Word* wordArray = reinterpret_cast<const Word*>(h + wordsAt);
  // The ends of the index arrays, so that no range read later can leave its array.
  if (wordArray[words].bigrams != bigrams || wordArray[words].text != stringBytes ||
      (u32s(contextStarts)[contexts] & kStartMask) != trigrams) {
    why = "section ends do not match the counts";
    return false;
  }
  file_ = std::move(file);
  stamp_.touch();
  h = file_.view().data();
  wordCount_ = words;
  bigrams_ = bigrams;
  trigrams_ = trigrams;
  contexts_ = contexts;
  slots_ = slots;
  stringBytes_ = stringBytes;
  begin_ = begin;
  bigramProbs_ = reinterpret_cast<const float*>(h + tables);
  bigramBackoffs_ = bigramProbs_ + 256;
  trigramProbs_ = bigramProbs_ + 512;
  words_ = reinterpret_cast<const Word*>(h + wordsAt);
  bigramWords_ = reinterpret_cast<const uint16_t*>(h + bigramWords);
  bigramCodes_ = reinterpret_cast<const uint8_t*>(h + bigramCodes);
  contextBlocks_ = reinterpret_cast<const ContextBlock*>(h + blocks);
  contextStarts_ = u32s(contextStarts);
  trigramPlaces_ = reinterpret_cast<const uint16_t*>(h + trigramPlaces);
  trigramCodes_ = reinterpret_cast<const uint8_t*>(h + trigramCodes);
  hashSlots_ = u32s(hashSlots);
  strings_ = h + strings;
  // The checksum read every page; typing reads a few thousand of them.
  file_.releasePages();
  return true;
}

bool LanguageModel::verifyChecksum() const {
  std::string_view b = file_.view();
  if (b.size() < kHeaderSize) return false;
  return fnv1a(b.substr(kHeaderSize)) == readU64(b.data() + 48);
}

std::string_view LanguageModel::text(WordId id) const {
  if (id >= wordCount_) return {};
  uint32_t from = std::min(words_[id].text, stringBytes_);
  uint32_t to = std::clamp(words_[id + 1].text, from, stringBytes_);
  return {strings_ + from, to - from};
}

LanguageModel::WordId LanguageModel::id(std::string_view word) const {
  if (empty()) return kUnknown;
  // Every slot holds at most one word and the table is never full, so the probe ends at an
  // empty slot or at the word; the cap only guards against a damaged table. The tag spares
  // reading the texts of the other words met on the way.
  uint64_t hash = fnv1a(word);
  uint32_t tag = static_cast<uint32_t>(hash >> kTagShift) << 18;
  uint32_t at = static_cast<uint32_t>(hash) & (slots_ - 1);
  for (uint32_t probes = 0; probes < slots_; ++probes, at = (at + 1) & (slots_ - 1)) {
    uint32_t slot = hashSlots_[at];
    if (slot == 0) return kUnknown;
    if ((slot & ~kSlotIdMask) != tag) continue;
    uint32_t id = (slot & kSlotIdMask) - 1;
    if (id < wordCount_ && text(id) == word) return id;
  }
  return kUnknown;
}

float LanguageModel::unigram(WordId word) const {
  if (empty()) return 0.0f;
  return entry(word).prob;
}

uint32_t LanguageModel::followerCount(WordId word) const {
  if (word >= wordCount_) return 0;
  uint32_t from = std::min(words_[word].bigrams, bigrams_);
  return std::clamp(words_[word + 1].bigrams, from, bigrams_) - from;
}

LanguageModel::WordId LanguageModel::follower(WordId word, uint32_t k) const {
  if (k >= followerCount(word)) return kNoWord;
  const Word& w = words_[word];
  uint32_t part = (k >= w.below[0]) + (k >= w.below[1]);
  return part << 16 | bigramWords_[w.bigrams + k];
}

float LanguageModel::highest(WordId word) const {
  if (empty()) return 0.0f;
  return entry(word).highest;
}

float LanguageModel::lowest(WordId word) const {
  if (empty()) return 0.0f;
  return entry(word).lowest;
}

LanguageModel::State LanguageModel::beginState() const {
  if (empty()) return {};
  return {begin_, kNoWord, words_[begin_].backoff, 0.0f};
}

uint32_t LanguageModel::context(uint32_t bigram) const {
  const ContextBlock& block = contextBlocks_[bigram / 32];
  uint32_t bit = 1u << (bigram % 32);
  if ((block.bits & bit) == 0) return kNoWord;
  uint32_t c = block.before + static_cast<uint32_t>(std::popcount(block.bits & (bit - 1)));
  return c < contexts_ ? c : kNoWord;
}

float LanguageModel::score(const State& state, WordId word, State& out) const {
  if (empty()) {
    out = {};
    return 0.0f;
  }
  if (word >= wordCount_) word = kUnknown;
  const Word& w = words_[word];
  out = {word, kNoWord, w.backoff, 0.0f};
  float p = w.prob + state.lastBackoff + state.bigramBackoff;
  if (state.last >= wordCount_) return p;
  // The bigram (last, word): its probability, and it as the next history when it is a
  // context (a bigram that is none backs off by nothing, as if it were not listed).
  // Only the part of the history's range with the word's high bits is searched.
  const Word& last = words_[state.last];
  uint32_t from = std::min(last.bigrams, bigrams_);
  uint32_t count = std::clamp(words_[state.last + 1].bigrams, from, bigrams_) - from;
  uint32_t part = word >> 16;
  uint32_t low = part == 0 ? 0 : std::min<uint32_t>(last.below[part - 1], count);
  uint32_t high = part == kParts - 1 ? count : std::clamp<uint32_t>(last.below[part], low, count);
  const uint16_t* range = bigramWords_ + from;
  const uint16_t* hit = find16(range + low, range + high, static_cast<uint16_t>(word));
  if (!hit) return p;
  return listed(state, static_cast<uint32_t>(hit - bigramWords_), out);
}

float LanguageModel::listed(const State& state, uint32_t bigram, State& out) const {
  uint32_t ctx = context(bigram);
  if (ctx != kNoWord) {
    out.bigram = ctx;
    out.bigramBackoff = bigramBackoffs_[contextStarts_[ctx] >> 24];
  }
  float p = bigramProbs_[bigramCodes_[bigram]] + state.bigramBackoff;
  if (state.bigram >= contexts_) return p;
  // The trigram (word before last, last, word), by the word's place after last.
  uint32_t place = bigram - std::min(words_[state.last].bigrams, bigrams_);
  uint32_t tFrom = std::min(contextStarts_[state.bigram] & kStartMask, trigrams_);
  uint32_t tTo = std::clamp(contextStarts_[state.bigram + 1] & kStartMask, tFrom, trigrams_);
  const uint16_t* tHit =
      find16(trigramPlaces_ + tFrom, trigramPlaces_ + tTo, static_cast<uint16_t>(place));
  if (!tHit) return p;
  return trigramProbs_[trigramCodes_[tHit - trigramPlaces_]];
}

}  // namespace kavri
