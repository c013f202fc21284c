#include "core/dict_wordset.h"

#include <algorithm>

namespace kavri {

namespace {

// Two bits a word over at least this many bits a word: about one question in a hundred about
// a word not in the set passes the filter.
constexpr size_t kBitsPerWord = 16;
constexpr size_t kMinBits = 1024;

}  // namespace

uint64_t WordSet::hashOf(std::string_view word) {
  uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a, mixed at the end: words differ in few bytes
  for (char c : word) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3ull;
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

void WordSet::addBits(uint64_t hash) {
  size_t mask = filter_.size() * 64 - 1;
  for (uint64_t bit : {hash & mask, (hash >> 32) & mask})
    filter_[bit / 64] |= uint64_t{1} << (bit % 64);
}

bool WordSet::mayHold(uint64_t hash) const {
  size_t mask = filter_.size() * 64 - 1;
  for (uint64_t bit : {hash & mask, (hash >> 32) & mask})
    if ((filter_[bit / 64] >> (bit % 64) & 1) == 0) return false;
  return true;
}

void WordSet::rebuild(size_t bits) {
  filter_.assign(bits / 64, 0);
  for (const std::string& w : words_) addBits(hashOf(w));
}

void WordSet::insert(const std::string& word) {
  if (!words_.insert(word).second) return;
  size_t bits = std::max(kMinBits, filter_.size() * 64);
  while (bits < words_.size() * kBitsPerWord) bits *= 2;
  if (bits != filter_.size() * 64) {
    rebuild(bits);
    return;
  }
  addBits(hashOf(word));
}

void WordSet::clear() {
  words_.clear();
  filter_.clear();
}

size_t WordSet::count(std::string_view word) const {
  if (words_.empty() || !mayHold(hashOf(word))) return 0;
  return words_.count(std::string(word));
}

}  // namespace kavri
