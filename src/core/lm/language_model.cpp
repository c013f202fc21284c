// The mapped word trigram model: lookups are binary searches over the sorted arrays of one
// history, so a seam costs two searches of a few dozen entries on average.
#include "core/lm/language_model.h"

#include <algorithm>
#include <cstring>

namespace kavri {

namespace {

constexpr char kMagic[8] = {'K', 'V', 'R', 'L', 'M', 0, 0, 0};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 64;
constexpr uint32_t kIdMask = 0xFFFFFFu;
constexpr uint32_t kMaxCount = 1u << 24;

uint64_t fnv1a(std::string_view s, uint64_t h = 1469598103934665603ull) {
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

uint64_t align8(uint64_t v) {
  return (v + 7) / 8 * 8;
}

uint32_t readU32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint64_t readU64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The entry of a sorted range [begin, end) of packed entries whose id is word, or end.
const uint32_t* findEntry(const uint32_t* begin, const uint32_t* end, uint32_t word) {
  const uint32_t* it = std::lower_bound(
      begin, end, word, [](uint32_t entry, uint32_t w) { return (entry & kIdMask) < w; });
  return (it != end && (*it & kIdMask) == word) ? it : end;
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
  if (words == 0 || words >= kMaxCount || bigrams >= kMaxCount || trigrams >= kMaxCount ||
      slots < words || (slots & (slots - 1)) != 0 || begin >= words) {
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
  uint64_t unigrams = take(uint64_t{words} * 8);
  uint64_t bounds = take(uint64_t{words} * 8);
  uint64_t bigramStart = take((uint64_t{words} + 1) * 4);
  at = align8(at);
  uint64_t bigramEntries = take(uint64_t{bigrams} * 4);
  uint64_t trigramStart = take((uint64_t{bigrams} + 1) * 4);
  uint64_t trigramEntries = take(uint64_t{trigrams} * 4);
  uint64_t stringOffsets = take((uint64_t{words} + 1) * 4);
  uint64_t hashSlots = take(uint64_t{slots} * 4);
  uint64_t strings = take(stringBytes);
  at = align8(at);
  if (at != b.size() || readU64(h + 40) != b.size()) {
    why = "size does not match its counts";
    return false;
  }
  auto u32s = [&](uint64_t off) { return reinterpret_cast<const uint32_t*>(h + off); };
  // The ends of the index arrays, so that no range read later can leave its array.
  if (u32s(bigramStart)[words] != bigrams || (u32s(trigramStart)[bigrams] & kIdMask) != trigrams ||
      u32s(stringOffsets)[words] != stringBytes) {
    why = "section ends do not match the counts";
    return false;
  }
  file_ = std::move(file);
  stamp_.touch();
  h = file_.view().data();
  words_ = words;
  bigrams_ = bigrams;
  trigrams_ = trigrams;
  slots_ = slots;
  stringBytes_ = stringBytes;
  begin_ = begin;
  bigramProbs_ = reinterpret_cast<const float*>(h + tables);
  bigramBackoffs_ = bigramProbs_ + 256;
  trigramProbs_ = bigramProbs_ + 512;
  unigrams_ = reinterpret_cast<const float*>(h + unigrams);
  bounds_ = reinterpret_cast<const float*>(h + bounds);
  bigramStart_ = u32s(bigramStart);
  bigramEntries_ = u32s(bigramEntries);
  trigramStart_ = u32s(trigramStart);
  trigramEntries_ = u32s(trigramEntries);
  stringOffsets_ = u32s(stringOffsets);
  hashSlots_ = u32s(hashSlots);
  strings_ = h + strings;
  return true;
}

bool LanguageModel::verifyChecksum() const {
  std::string_view b = file_.view();
  if (b.size() < kHeaderSize) return false;
  return fnv1a(b.substr(kHeaderSize)) == readU64(b.data() + 48);
}

std::string_view LanguageModel::text(WordId id) const {
  if (id >= words_) return {};
  uint32_t from = std::min(stringOffsets_[id], stringBytes_);
  uint32_t to = std::clamp(stringOffsets_[id + 1], from, stringBytes_);
  return {strings_ + from, to - from};
}

LanguageModel::WordId LanguageModel::id(std::string_view word) const {
  if (empty()) return kUnknown;
  // Every slot holds at most one word and the table is never full, so the probe ends at an
  // empty slot or at the word; the cap only guards against a damaged table.
  uint32_t at = static_cast<uint32_t>(fnv1a(word)) & (slots_ - 1);
  for (uint32_t probes = 0; probes < slots_; ++probes, at = (at + 1) & (slots_ - 1)) {
    uint32_t slot = hashSlots_[at];
    if (slot == 0) return kUnknown;
    if (slot <= words_ && text(slot - 1) == word) return slot - 1;
  }
  return kUnknown;
}

float LanguageModel::prob(WordId w) const {
  return unigrams_[2 * w];
}
float LanguageModel::backoff(WordId w) const {
  return unigrams_[2 * w + 1];
}

float LanguageModel::unigram(WordId word) const {
  if (empty()) return 0.0f;
  return prob(word < words_ ? word : kUnknown);
}

uint32_t LanguageModel::followerCount(WordId word) const {
  if (word >= words_) return 0;
  uint32_t from = std::min(bigramStart_[word], bigrams_);
  return std::clamp(bigramStart_[word + 1], from, bigrams_) - from;
}

LanguageModel::WordId LanguageModel::follower(WordId word, uint32_t k) const {
  if (k >= followerCount(word)) return kNoWord;
  return bigramEntries_[bigramStart_[word] + k] & kIdMask;
}

float LanguageModel::highest(WordId word) const {
  if (empty()) return 0.0f;
  return bounds_[2 * (word < words_ ? word : kUnknown)];
}

float LanguageModel::lowest(WordId word) const {
  if (empty()) return 0.0f;
  return bounds_[2 * (word < words_ ? word : kUnknown) + 1];
}

LanguageModel::State LanguageModel::beginState() const {
  if (empty()) return {};
  return {begin_, kNoWord, backoff(begin_), 0.0f};
}

float LanguageModel::score(const State& state, WordId word, State& out) const {
  if (empty()) {
    out = {};
    return 0.0f;
  }
  if (word >= words_) word = kUnknown;
  out = {word, kNoWord, backoff(word), 0.0f};
  float p = prob(word) + state.lastBackoff + state.bigramBackoff;
  if (state.last >= words_) return p;
  // The bigram (last, word): its probability, and it as the next history.
  uint32_t from = std::min(bigramStart_[state.last], bigrams_);
  uint32_t to = std::clamp(bigramStart_[state.last + 1], from, bigrams_);
  const uint32_t* end = bigramEntries_ + to;
  const uint32_t* hit = findEntry(bigramEntries_ + from, end, word);
  if (hit == end) return p;
  uint32_t index = static_cast<uint32_t>(hit - bigramEntries_);
  out.bigram = index;
  out.bigramBackoff = bigramBackoffs_[trigramStart_[index] >> 24];
  p = bigramProbs_[*hit >> 24] + state.bigramBackoff;
  if (state.bigram >= bigrams_) return p;
  // The trigram (word before last, last, word).
  uint32_t tFrom = std::min(trigramStart_[state.bigram] & kIdMask, trigrams_);
  uint32_t tTo = std::clamp(trigramStart_[state.bigram + 1] & kIdMask, tFrom, trigrams_);
  const uint32_t* tEnd = trigramEntries_ + tTo;
  const uint32_t* tHit = findEntry(trigramEntries_ + tFrom, tEnd, word);
  if (tHit == tEnd) return p;
  return trigramProbs_[*tHit >> 24];
}

}  // namespace kavri
