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

constexpr uint64_t kValueMask = 0xFF;

// A key as its slot holds it: the low byte cleared, never 0.
uint64_t slotKey(uint64_t key) {
  uint64_t k = key & ~kValueMask;
  return k == 0 ? kValueMask + 1 : k;
}

uint8_t parseByte(std::string_view s) {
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

void WordPairs::Table::reserve(size_t entries) {
  size_t want = 1024;
  while (want * 3 < entries * 4) want *= 2;
  if (want <= slots.size()) return;
  std::vector<uint64_t> old(want, 0);
  old.swap(slots);
  used = 0;
  for (uint64_t slot : old)
    if (slot != 0) set(slot & ~kValueMask, static_cast<uint8_t>(slot & kValueMask));
}

void WordPairs::Table::set(uint64_t key, uint8_t value) {
  if ((used + 1) * 4 > slots.size() * 3) reserve(std::max<size_t>(1024, used * 2));
  uint64_t k = slotKey(key);
  size_t mask = slots.size() - 1;
  size_t i = static_cast<size_t>(k >> 8) & mask;
  while (slots[i] != 0 && (slots[i] & ~kValueMask) != k) i = (i + 1) & mask;
  if (slots[i] == 0) ++used;
  slots[i] = k | value;
}

uint8_t WordPairs::Table::find(uint64_t key) const {
  if (used == 0) return 0;
  uint64_t k = slotKey(key);
  size_t mask = slots.size() - 1;
  for (size_t i = static_cast<size_t>(k >> 8) & mask; slots[i] != 0; i = (i + 1) & mask)
    if ((slots[i] & ~kValueMask) == k) return static_cast<uint8_t>(slots[i] & kValueMask);
  return 0;
}

void WordPairs::clear() {
  pairs_ = Table();
  seconds_ = Table();
  firsts_ = Table();
  words_ = Table();
  used_ = 0;
  maxTenths_ = 0;
  stamp_.touch();
}

void WordPairs::put(uint64_t first, uint64_t second, uint8_t tenths) {
  pairs_.set(pairKey(first, second), tenths);  // a repeated pair keeps its last weight
  used_ = pairs_.used;
  uint64_t second1 = second == 0 ? 1 : second;
  seconds_.set(second1, std::max(seconds_.find(second1), tenths));
  firsts_.set(first == 0 ? 1 : first, 1);
  maxTenths_ = std::max(maxTenths_, tenths);
}

void WordPairs::add(std::string_view first, std::string_view second, float weight) {
  float t = std::clamp(std::round(weight * 10.0f), 0.0f, 255.0f);
  if (t > 0) put(wordKey(first), wordKey(second), static_cast<uint8_t>(t));
  stamp_.touch();
}

void WordPairs::addWord(std::string_view word, std::string_view pinyin, float logProb) {
  float t = std::clamp(std::round(-logProb * 20.0f), 1.0f, 255.0f);
  words_.set(readingKey(word, pinyin), static_cast<uint8_t>(t));
  stamp_.touch();
}

bool WordPairs::load(const std::string& pathUtf8) {
  clear();
  FileText text;
  if (!text.open(pathUtf8)) return false;
  pairs_.reserve(text.view().size() / kLineBytes);
  forEachLine(text.view(), [&](std::string_view line) {
    if (line.empty() || line[0] == '#') return;
    size_t a = line.find('\t');
    if (a == std::string_view::npos || a == 0) return;
    size_t b = line.find('\t', a + 1);
    if (b == std::string_view::npos || b == a + 1) return;
    uint8_t t = parseByte(line.substr(b + 1));
    if (t == 0) return;
    std::string_view first = line.substr(0, a);
    std::string_view second = line.substr(a + 1, b - a - 1);
    if (second[0] >= 'a' && second[0] <= 'z')  // no word of the list is spelled in Latin
      words_.set(readingKey(first, second), t);
    else
      put(wordKey(first), wordKey(second), t);
  });
  stamp_.touch();
  return !empty();
}

float WordPairs::find(uint64_t first, uint64_t second) const {
  return static_cast<float>(pairs_.find(pairKey(first, second))) * 0.1f;
}

uint64_t WordPairs::readingKey(std::string_view word, std::string_view pinyin) {
  uint64_t k = mix(wordKey(word) ^ mix(wordKey(pinyin) + 0x9E3779B97F4A7C15ull));
  return k == 0 ? 1 : k;
}

bool WordPairs::wordScore(uint64_t reading, float& logProb) const {
  uint8_t w = words_.find(reading);
  if (w == 0) return false;
  logProb = static_cast<float>(w) * -0.05f;
  return true;
}

float WordPairs::maxBefore(uint64_t second) const {
  return static_cast<float>(seconds_.find(second == 0 ? 1 : second)) * 0.1f;
}

}  // namespace kavri
