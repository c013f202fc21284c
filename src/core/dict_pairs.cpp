// Packed pair counts: the key string is split as one character, one side byte, one
// character and the syllable (the rest), the way every key of the shipped file reads.
#include "core/dict_pairs.h"

#include <algorithm>
#include <limits>

#include "core/text.h"

namespace kavri {

namespace {

constexpr size_t kMaxSyllableIds = std::numeric_limits<uint16_t>::max() + size_t{1};

bool rowLess(const PairCounts::Row& a, const PairCounts::Row& b) {
  return a.group != b.group ? a.group < b.group : a.neighbour < b.neighbour;
}

// The packed parts of a key string; false when it is too short for them.
struct KeyParts {
  uint32_t ch = 0;
  char dir = 0;
  uint32_t nb = 0;
  std::string_view syl;
};

bool splitKey(std::string_view key, KeyParts& parts) {
  if (key.empty()) return false;
  size_t chLen = static_cast<size_t>(utf8Len(static_cast<unsigned char>(key[0])));
  if (key.size() < chLen + 2) return false;
  size_t nbLen = static_cast<size_t>(utf8Len(static_cast<unsigned char>(key[chLen + 1])));
  if (key.size() < chLen + 1 + nbLen) return false;
  PairCounts::charCode(key.substr(0, chLen), parts.ch);
  parts.dir = key[chLen];
  PairCounts::charCode(key.substr(chLen + 1, nbLen), parts.nb);
  parts.syl = key.substr(chLen + 1 + nbLen);
  return true;
}

// A syllable of at most seven bytes as an integer: its bytes and its length.
bool packSyllable(std::string_view syl, uint64_t& packed) {
  if (syl.size() > 7) return false;
  packed = 0;
  for (char c : syl) packed = (packed << 8) | static_cast<unsigned char>(c);
  packed = (packed << 8) | syl.size();
  return true;
}

uint64_t packGroup(uint32_t ch, char dir, uint16_t syl) {
  return (static_cast<uint64_t>(ch) << 24) |
         (static_cast<uint64_t>(static_cast<unsigned char>(dir)) << 16) | syl;
}

}  // namespace

bool PairCounts::charCode(std::string_view c, uint32_t& code) {
  return packChar(c, code);
}

PairCounts& PairCounts::operator=(
    std::initializer_list<std::pair<const std::string, uint32_t>> init) {
  assign(std::unordered_map<std::string, uint32_t>(init));
  return *this;
}

void PairCounts::clear() {
  rows_.clear();
  groups_.clear();
  syllableIds_.clear();
  shortSyllableIds_.clear();
  odd_.clear();
}

void PairCounts::assign(const std::unordered_map<std::string, uint32_t>& table) {
  clear();
  rows_.reserve(table.size());
  for (const auto& [key, value] : table) {
    KeyParts parts;
    if (!splitKey(key, parts)) {
      odd_.emplace(key, value);
      continue;
    }
    auto found = syllableIds_.find(std::string(parts.syl));
    if (found == syllableIds_.end()) {
      if (syllableIds_.size() >= kMaxSyllableIds) {
        odd_.emplace(key, value);
        continue;
      }
      found =
          syllableIds_.emplace(std::string(parts.syl), static_cast<uint16_t>(syllableIds_.size()))
              .first;
      uint64_t packed = 0;
      if (packSyllable(parts.syl, packed)) shortSyllableIds_.emplace(packed, found->second);
    }
    rows_.push_back(Row{packGroup(parts.ch, parts.dir, found->second), parts.nb, value});
  }
  std::sort(rows_.begin(), rows_.end(), rowLess);
  for (size_t i = 0; i < rows_.size();) {
    size_t j = i;
    while (j < rows_.size() && rows_[j].group == rows_[i].group) ++j;
    groups_.emplace(rows_[i].group, std::pair{static_cast<uint32_t>(i), static_cast<uint32_t>(j)});
    i = j;
  }
}

bool PairCounts::groupKey(uint32_t ch, char dir, std::string_view syl, uint64_t& key) const {
  uint64_t packed = 0;
  if (packSyllable(syl, packed)) {
    auto it = shortSyllableIds_.find(packed);
    if (it == shortSyllableIds_.end()) return false;
    key = packGroup(ch, dir, it->second);
    return true;
  }
  auto it = syllableIds_.find(std::string(syl));
  if (it == syllableIds_.end()) return false;
  key = packGroup(ch, dir, it->second);
  return true;
}

PairCounts::Group PairCounts::group(std::string_view ch, char dir, std::string_view syl) const {
  Group g;
  uint32_t code = 0;
  if (!odd_.empty() || !charCode(ch, code)) return g;
  g.valid = true;
  uint64_t key = 0;
  if (!groupKey(code, dir, syl, key)) return g;
  auto it = groups_.find(key);
  if (it == groups_.end()) return g;
  g.begin = rows_.data() + it->second.first;
  g.end = rows_.data() + it->second.second;
  return g;
}

uint32_t PairCounts::countIn(const Group& g, uint32_t neighbour) {
  const Row* it = std::lower_bound(g.begin, g.end, neighbour,
                                   [](const Row& r, uint32_t n) { return r.neighbour < n; });
  return it != g.end && it->neighbour == neighbour ? it->count : 0;
}

uint32_t PairCounts::countOfKey(std::string_view key) const {
  KeyParts parts;
  uint64_t group = 0;
  if (splitKey(key, parts) && groupKey(parts.ch, parts.dir, parts.syl, group)) {
    Row probe{group, parts.nb, 0};
    auto it = std::lower_bound(rows_.begin(), rows_.end(), probe, rowLess);
    if (it != rows_.end() && it->group == group && it->neighbour == parts.nb) return it->count;
  }
  if (odd_.empty()) return 0;
  auto it = odd_.find(std::string(key));
  return it == odd_.end() ? 0 : it->second;
}

uint32_t PairCounts::count(std::string_view ch, char dir, std::string_view nb,
                           std::string_view syl) const {
  uint32_t chCode = 0;
  uint32_t nbCode = 0;
  if (odd_.empty() && charCode(ch, chCode) && charCode(nb, nbCode)) {
    uint64_t key = 0;
    if (!groupKey(chCode, dir, syl, key)) return 0;
    Row probe{key, nbCode, 0};
    auto it = std::lower_bound(rows_.begin(), rows_.end(), probe, rowLess);
    return it != rows_.end() && it->group == key && it->neighbour == nbCode ? it->count : 0;
  }
  std::string key;
  key.reserve(ch.size() + 1 + nb.size() + syl.size());
  key.append(ch).append(1, dir).append(nb).append(syl);
  return countOfKey(key);
}

}  // namespace kavri
