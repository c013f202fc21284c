// Where the rows of a key or of a key's prefix end in a list sorted by key (the system list
// or the user's), found by search rather than by comparing row after row.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/dict.h"

namespace kavri::convert {

// One past the last row whose key begins with prefix: the rows of a prefix are one stretch
// of the sorted list, so its end is found once instead of comparing every row.
template <typename List>
size_t endOfPrefix(const List& items, std::string_view prefix) {
  std::string next(prefix);
  while (!next.empty() && static_cast<unsigned char>(next.back()) == 0xFF) next.pop_back();
  if (next.empty()) return items.size();
  next.back() = static_cast<char>(static_cast<unsigned char>(next.back()) + 1);
  return firstWithKey(items, next);
}

// One past the last row from begin whose key is key. Most keys have a row or two, a syllable's
// own hundreds: after a few rows the end is searched for, as the first row not below key and a
// zero byte (every key above key is).
template <typename List>
size_t endOfKey(const List& items, size_t begin, std::string_view key) {
  constexpr size_t kWalked = 8;
  for (size_t i = begin; i < begin + kWalked; ++i)
    if (i == items.size() || keyAt(items, i) != key) return i;
  std::string after(key);
  after += '\0';
  return firstWithKey(items, after);
}

}  // namespace kavri::convert
