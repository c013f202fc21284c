// The packed pair table: linear probing over two parallel arrays.
#include "core/dict_bigram.h"

#include <algorithm>
#include <stdexcept>

#include "core/hash_mix.h"
#include "core/text.h"

namespace kavri {

namespace {

constexpr size_t kMinSlots = 16;

}  // namespace

// Exactly two characters by their lead bytes, eight bytes at most, not all zero: the bytes
// from the top down. The lead bytes fix where each character ends, so unpack can split them.
bool BigramTable::pack(std::string_view key, uint64_t& packed) {
  if (key.empty() || key.size() > 8) return false;
  size_t first = static_cast<size_t>(utf8Len(static_cast<unsigned char>(key[0])));
  if (first >= key.size()) return false;
  size_t second = static_cast<size_t>(utf8Len(static_cast<unsigned char>(key[first])));
  if (first + second != key.size()) return false;
  packed = packKey(key);
  return packed != 0;
}

std::string BigramTable::unpack(uint64_t packed) {
  auto byteAt = [packed](size_t i) { return static_cast<unsigned char>(packed >> (56 - 8 * i)); };
  size_t first = static_cast<size_t>(utf8Len(byteAt(0)));
  size_t len = first + static_cast<size_t>(utf8Len(byteAt(first)));
  std::string out;
  for (size_t i = 0; i < len; ++i) out += static_cast<char>(byteAt(i));
  return out;
}

BigramTable& BigramTable::operator=(const Map& map) {
  clear();
  reserve(map.size());
  for (const auto& [key, value] : map) raise(key, value);
  return *this;
}

BigramTable& BigramTable::operator=(
    std::initializer_list<std::pair<const std::string, uint32_t>> init) {
  return *this = Map(init);
}

BigramTable::operator Map() const {
  Map out = odd_;
  out.reserve(size());
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] != 0) out.emplace(unpack(keys_[i]), values_[i]);
  return out;
}

void BigramTable::clear() {
  keys_.clear();
  keys_.shrink_to_fit();
  values_.clear();
  values_.shrink_to_fit();
  used_ = 0;
  odd_.clear();
}

void BigramTable::reserve(size_t n) {
  size_t want = std::max(kMinSlots, n + n / 3 + 1);  // at most three quarters full
  if (want <= keys_.size()) return;
  decltype(keys_) oldKeys;
  decltype(values_) oldValues;
  oldKeys.swap(keys_);
  oldValues.swap(values_);
  keys_.assign(want, 0);
  values_.assign(want, 0);
  used_ = 0;
  for (size_t i = 0; i < oldKeys.size(); ++i)
    if (oldKeys[i] != 0) insertPacked(oldKeys[i], oldValues[i]);
}

bool BigramTable::full(size_t more) const {
  return 4 * (used_ + more) > 3 * keys_.size();
}

size_t BigramTable::home(uint64_t packed) const {
  // Any table size: the top of the hash scaled to it rather than masked (sizes stay far
  // below 2^32).
  return static_cast<size_t>(((mix64(packed) >> 32) * keys_.size()) >> 32);
}

size_t BigramTable::slotFor(uint64_t packed) const {
  size_t n = keys_.size();
  for (size_t i = home(packed);; i = i + 1 == n ? 0 : i + 1)
    if (keys_[i] == packed || keys_[i] == 0) return i;
}

void BigramTable::raise(std::string_view key, uint32_t value) {
  uint64_t packed = 0;
  if (!pack(key, packed)) {
    uint32_t& v = odd_[std::string(key)];
    v = std::max(v, value);
    return;
  }
  if (full(1)) reserve(2 * (used_ + 1));
  insertPacked(packed, value);
}

void BigramTable::insertPacked(uint64_t packed, uint32_t value) {
  size_t i = slotFor(packed);
  if (keys_[i] == 0) {
    keys_[i] = packed;
    ++used_;
  }
  values_[i] = std::max(values_[i], value);
}

void BigramTable::raiseAll(const std::vector<std::pair<uint64_t, uint32_t>>& batch) {
  constexpr size_t kAhead = 16;
  if (full(batch.size())) reserve(2 * (used_ + batch.size()));
  auto prefetch = [this](uint64_t p) {
    size_t h = home(p);
    __builtin_prefetch(&keys_[h]);
    __builtin_prefetch(&values_[h]);
  };
  auto apply = [&](size_t j) {
    if (batch[j].first != 0) insertPacked(batch[j].first, batch[j].second);
  };
  for (size_t i = 0; i < batch.size(); ++i) {
    if (batch[i].first != 0) prefetch(batch[i].first);
    if (i >= kAhead) apply(i - kAhead);
  }
  for (size_t j = batch.size() > kAhead ? batch.size() - kAhead : 0; j < batch.size(); ++j)
    apply(j);
}

const uint32_t* BigramTable::find(std::string_view key) const {
  uint64_t packed = 0;
  if (!pack(key, packed)) {
    if (odd_.empty()) return nullptr;
    auto it = odd_.find(std::string(key));
    return it == odd_.end() ? nullptr : &it->second;
  }
  if (keys_.empty()) return nullptr;
  size_t i = slotFor(packed);
  return keys_[i] == packed ? &values_[i] : nullptr;
}

uint32_t BigramTable::at(std::string_view key) const {
  const uint32_t* v = find(key);
  if (!v) throw std::out_of_range("BigramTable::at");
  return *v;
}

}  // namespace kavri
