// The packed pair table: linear probing over a power-of-two array.
#include "core/dict_bigram.h"

#include <algorithm>
#include <stdexcept>

#include "core/text.h"

namespace kavri {

namespace {

constexpr size_t kMinSlots = 16;

size_t hashOf(uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return static_cast<size_t>(k);
}

}  // namespace

// Exactly two characters by their lead bytes, eight bytes at most, not all zero: the bytes
// from the top down. The lead bytes fix where each character ends, so unpack can split them.
bool BigramTable::pack(std::string_view key, uint64_t& packed) {
  if (key.empty() || key.size() > 8) return false;
  size_t first = static_cast<size_t>(utf8Len(static_cast<unsigned char>(key[0])));
  if (first >= key.size()) return false;
  size_t second = static_cast<size_t>(utf8Len(static_cast<unsigned char>(key[first])));
  if (first + second != key.size()) return false;
  packed = 0;
  for (char c : key) packed = (packed << 8) | static_cast<unsigned char>(c);
  packed <<= 8 * (8 - key.size());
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
  for (const Slot& s : slots_)
    if (s.key != 0) out.emplace(unpack(s.key), s.value);
  return out;
}

void BigramTable::clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  used_ = 0;
  odd_.clear();
}

void BigramTable::reserve(size_t n) {
  size_t want = kMinSlots;
  while (want < 2 * n) want *= 2;
  if (want <= slots_.size()) return;
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(want, Slot{});
  used_ = 0;
  for (const Slot& s : old) {
    if (s.key == 0) continue;
    *slotFor(s.key) = s;
    ++used_;
  }
}

void BigramTable::grow() {
  reserve(slots_.size());  // doubles: reserve keeps the table at most half full
}

BigramTable::Slot* BigramTable::slotFor(uint64_t packed) {
  size_t mask = slots_.size() - 1;
  for (size_t i = hashOf(packed) & mask;; i = (i + 1) & mask)
    if (slots_[i].key == packed || slots_[i].key == 0) return &slots_[i];
}

const BigramTable::Slot* BigramTable::slotOf(uint64_t packed) const {
  if (slots_.empty()) return nullptr;
  size_t mask = slots_.size() - 1;
  for (size_t i = hashOf(packed) & mask;; i = (i + 1) & mask) {
    if (slots_[i].key == packed) return &slots_[i];
    if (slots_[i].key == 0) return nullptr;
  }
}

void BigramTable::raise(std::string_view key, uint32_t value) {
  uint64_t packed = 0;
  if (!pack(key, packed)) {
    uint32_t& v = odd_[std::string(key)];
    v = std::max(v, value);
    return;
  }
  if (2 * (used_ + 1) > slots_.size()) grow();
  insertPacked(packed, value);
}

void BigramTable::insertPacked(uint64_t packed, uint32_t value) {
  Slot* s = slotFor(packed);
  if (s->key == 0) {
    s->key = packed;
    ++used_;
  }
  s->value = std::max(s->value, value);
}

void BigramTable::raiseAll(const std::vector<std::pair<std::string_view, uint32_t>>& batch) {
  constexpr size_t kAhead = 16;
  if (2 * (used_ + batch.size()) > slots_.size()) reserve(used_ + batch.size());
  std::vector<uint64_t> packed(batch.size());
  size_t mask = slots_.size() - 1;
  for (size_t i = 0; i < batch.size(); ++i) {
    if (!pack(batch[i].first, packed[i])) packed[i] = 0;
    if (i >= kAhead) {
      if (packed[i] != 0) __builtin_prefetch(&slots_[hashOf(packed[i]) & mask]);
      size_t j = i - kAhead;
      if (packed[j] == 0)
        raise(batch[j].first, batch[j].second);
      else
        insertPacked(packed[j], batch[j].second);
    } else if (packed[i] != 0) {
      __builtin_prefetch(&slots_[hashOf(packed[i]) & mask]);
    }
  }
  for (size_t j = batch.size() > kAhead ? batch.size() - kAhead : 0; j < batch.size(); ++j) {
    if (packed[j] == 0)
      raise(batch[j].first, batch[j].second);
    else
      insertPacked(packed[j], batch[j].second);
  }
}

const uint32_t* BigramTable::find(std::string_view key) const {
  uint64_t packed = 0;
  if (!pack(key, packed)) {
    if (odd_.empty()) return nullptr;
    auto it = odd_.find(std::string(key));
    return it == odd_.end() ? nullptr : &it->second;
  }
  const Slot* s = slotOf(packed);
  return s ? &s->value : nullptr;
}

uint32_t BigramTable::at(std::string_view key) const {
  const uint32_t* v = find(key);
  if (!v) throw std::out_of_range("BigramTable::at");
  return *v;
}

}  // namespace kavri
