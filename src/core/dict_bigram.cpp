// The packed pair table: linear probing over two parallel arrays.
#include "core/dict_bigram.h"

#include <algorithm>
#include <bit>
#include <cstring>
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
  // Longer keys must go before packKey(), whose shift by 8 * (8 - size) would wrap around above
  // eight bytes.
  if (key.empty() || key.size() > 8) return false;
  size_t first = static_cast<size_t>(utf8Len(static_cast<unsigned char>(key[0])));
  if (first >= key.size()) return false;
  size_t second = static_cast<size_t>(utf8Len(static_cast<unsigned char>(key[first])));
  if (first + second != key.size()) return false;
  packed = packKey(key);
  // 0 marks an empty slot, so a key of two NUL characters is refused here and kept in odd_.
  return packed != 0;
}

// Expects a value of the shape pack() accepts. For two three-byte characters, first is 3, byte 3
// leads the second one and len is 6, so the two zero bytes of padding are dropped.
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
  for (size_t i = 0; i < slots_; ++i)
    if (keyData_[i] != 0) out.emplace(unpack(keyData_[i]), valueData_[i]);
  return out;
}

// The views can't simply be copied for an owned table: they would point into the other table's
// arrays.
BigramTable& BigramTable::operator=(const BigramTable& other) {
  if (this == &other) return *this;
  keys_ = other.keys_;
  values_ = other.values_;
  used_ = other.used_;
  odd_ = other.odd_;
  image_ = other.image_;
  if (image_) {
    keyData_ = other.keyData_;
    valueData_ = other.valueData_;
    slots_ = other.slots_;
  } else {
    viewOwned();
  }
  return *this;
}

// Needed after each change that may move or resize keys_ or values_, since lookups go through the
// views.
void BigramTable::viewOwned() {
  image_.reset();
  keyData_ = keys_.data();
  valueData_ = values_.data();
  slots_ = keys_.size();
}

// The copy comes before viewOwned(), which lets go of image_ and with it the hold on the mapped
// arrays.
void BigramTable::own() {
  if (!image_) return;
  keys_.assign(keyData_, keyData_ + slots_);
  values_.assign(valueData_, valueData_ + slots_);
  viewOwned();
}

// The arrays are written slot for slot, empty ones included, so a stored image depends on home()
// and mix64() giving the same positions when it is read.
bool BigramTable::addTo(TableImageWriter& image) const {
  if (!odd_.empty()) return false;
  image.add(kImageBigramKeys,
            std::string_view(reinterpret_cast<const char*>(keyData_), slots_ * sizeof(uint64_t)));
  image.add(kImageBigramValues,
            std::string_view(reinterpret_cast<const char*>(valueData_), slots_ * sizeof(uint32_t)));
  std::string used(8, '\0');
  uint64_t n = used_;
  std::memcpy(used.data(), &n, 8);
  image.add(kImageBigramUsed, used);
  return true;
}

bool BigramTable::loadImage(const TableImage& image) {
  clear();
  std::string_view keys = image.section(kImageBigramKeys);
  std::string_view values = image.section(kImageBigramValues);
  std::string_view used = image.section(kImageBigramUsed);
  size_t slots = keys.size() / sizeof(uint64_t);
  uint64_t n = 0;
  if (used.size() == 8) std::memcpy(&n, used.data(), 8);
  // A probe ends at an empty slot: a table without one is refused.
  if (slots == 0 || keys.size() % sizeof(uint64_t) != 0 ||
      values.size() != slots * sizeof(uint32_t) || used.size() != 8 || n >= slots)
    return false;
  keyData_ = reinterpret_cast<const uint64_t*>(keys.data());
  valueData_ = reinterpret_cast<const uint32_t*>(values.data());
  slots_ = slots;
  used_ = static_cast<size_t>(n);
  // Keeps the mapped bytes alive for as long as the views point into them.
  image_ = image.file();
  return true;
}

void BigramTable::clear() {
  image_.reset();
  keys_.clear();
  keys_.shrink_to_fit();
  values_.clear();
  values_.shrink_to_fit();
  used_ = 0;
  odd_.clear();
  viewOwned();
}

// n is the total number of pairs, not the number to add, and the table never shrinks here. For n =
// 300 it takes 300 + 100 + 1 = 401 slots.
void BigramTable::reserve(size_t n) {
  own();
  size_t want = std::max(kMinSlots, n + n / 3 + 1);  // at most three quarters full
  if (want <= keys_.size()) return;
  decltype(keys_) oldKeys;
  decltype(values_) oldValues;
  oldKeys.swap(keys_);
  oldValues.swap(values_);
  keys_.assign(want, 0);
  values_.assign(want, 0);
  used_ = 0;
  // A key's home depends on slots_, so the views must show the new arrays before the old keys are
  // inserted again.
  viewOwned();
  for (size_t i = 0; i < oldKeys.size(); ++i)
    if (oldKeys[i] != 0) insertPacked(oldKeys[i], oldValues[i]);
}

// With 16 slots, 12 keys fit and a 13th does not (52 > 48). It reads the owned arrays, so own()
// must come first.
bool BigramTable::full(size_t more) const {
  return 4 * (used_ + more) > 3 * keys_.size();
}

size_t BigramTable::home(uint64_t packed) const {
  // Any table size: the top of the hash scaled to it rather than masked (sizes stay far
  // below 2^32).
  return static_cast<size_t>(((mix64(packed) >> 32) * slots_) >> 32);
}

// Keys are never removed singly, so an empty slot proves that packed is absent.
size_t BigramTable::slotFor(uint64_t packed) const {
  size_t n = slots_;
  for (size_t i = home(packed);; i = i + 1 == n ? 0 : i + 1)
    if (keyData_[i] == packed || keyData_[i] == 0) return i;
}

void BigramTable::raise(std::string_view key, uint32_t value) {
  uint64_t packed = 0;
  if (!pack(key, packed)) {
    uint32_t& v = odd_[std::string(key)];
    v = std::max(v, value);
    return;
  }
  own();
  // With 12 keys in 16 slots, this calls reserve(26), which makes 35 slots.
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
  own();
  // Room is made for the whole batch, duplicates counted, so the arrays can't move between a
  // prefetch and its insert.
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
  // The last kAhead pairs are still waiting: of 20 pairs, the loop above applied 0 to 3 and this
  // one applies 4 to 19.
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
  // An empty table has no slot to end the probe in slotFor().
  if (slots_ == 0) return nullptr;
  size_t i = slotFor(packed);
  return keyData_[i] == packed ? &valueData_[i] : nullptr;
}

uint32_t BigramTable::at(std::string_view key) const {
  const uint32_t* v = find(key);
  if (!v) throw std::out_of_range("BigramTable::at");
  return *v;
}

static_assert(std::endian::native == std::endian::little, "image sections are little-endian");

}  // namespace kavri
