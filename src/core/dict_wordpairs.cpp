#include "core/dict_wordpairs.h"

#include <algorithm>
#include <cmath>

#include "core/fs_map.h"
#include "core/text.h"

namespace kavri {

namespace {

// Bytes of one shipped line (two short words, a weight, the separators): the file size
// divided by it sizes the table once.
constexpr size_t kLineBytes = 14;

uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return x;
}

uint8_t parseTenths(std::string_view s) {
  unsigned v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > 255) return 255;
  }
  return static_cast<uint8_t>(v);
}

}  // namespace

uint64_t WordPairs::wordKey(std::string_view word) {
  uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
  for (char c : word) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3ull;
  }
  return h;
}

uint64_t WordPairs::pairKey(uint64_t first, uint64_t second) {
  uint64_t k = mix(first * 0x9E3779B97F4A7C15ull + mix(second));
  return k == 0 ? 1 : k;
}

void WordPairs::clear() {
  keys_.clear();
  tenths_.clear();
  used_ = 0;
  maxTenths_ = 0;
  stamp_.touch();
}

void WordPairs::grow() {
  std::vector<uint64_t> keys;
  std::vector<uint8_t> tenths;
  keys.swap(keys_);
  tenths.swap(tenths_);
  size_t slots = std::max<size_t>(1024, keys.size() * 2);
  keys_.assign(slots, 0);
  tenths_.assign(slots, 0);
  used_ = 0;
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] != 0) put(keys[i], tenths[i]);
}

void WordPairs::put(uint64_t key, uint8_t tenths) {
  if ((used_ + 1) * 4 > keys_.size() * 3) grow();
  size_t mask = keys_.size() - 1;
  size_t slot = static_cast<size_t>(key) & mask;
  while (keys_[slot] != 0 && keys_[slot] != key) slot = (slot + 1) & mask;
  if (keys_[slot] == 0) {
    keys_[slot] = key;
    ++used_;
  }
  tenths_[slot] = tenths;  // a repeated pair keeps its last weight
  maxTenths_ = std::max(maxTenths_, tenths);
}

void WordPairs::add(std::string_view first, std::string_view second, float weight) {
  float t = std::clamp(std::round(weight * 10.0f), 0.0f, 255.0f);
  if (t > 0) put(pairKey(wordKey(first), wordKey(second)), static_cast<uint8_t>(t));
  stamp_.touch();
}

bool WordPairs::load(const std::string& pathUtf8) {
  clear();
  FileText text;
  if (!text.open(pathUtf8)) return false;
  size_t slots = 1024;
  while (slots * 3 < text.view().size() / kLineBytes * 4) slots *= 2;
  keys_.assign(slots, 0);
  tenths_.assign(slots, 0);
  forEachLine(text.view(), [&](std::string_view line) {
    if (line.empty() || line[0] == '#') return;
    size_t a = line.find('\t');
    if (a == std::string_view::npos || a == 0) return;
    size_t b = line.find('\t', a + 1);
    if (b == std::string_view::npos || b == a + 1) return;
    uint8_t t = parseTenths(line.substr(b + 1));
    if (t == 0) return;
    put(pairKey(wordKey(line.substr(0, a)), wordKey(line.substr(a + 1, b - a - 1))), t);
  });
  stamp_.touch();
  return used_ != 0;
}

float WordPairs::find(uint64_t first, uint64_t second) const {
  if (used_ == 0) return 0.0f;
  uint64_t key = pairKey(first, second);
  size_t mask = keys_.size() - 1;
  for (size_t slot = static_cast<size_t>(key) & mask; keys_[slot] != 0; slot = (slot + 1) & mask)
    if (keys_[slot] == key) return static_cast<float>(tenths_[slot]) * 0.1f;
  return 0.0f;
}

}  // namespace kavri
