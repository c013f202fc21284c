// The packed pair table keeps every key a string map would, returns the same values, and
// survives a round trip through a plain map (tests save and restore the shared table).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/dict_bigram.h"

namespace kavri {
namespace {

TEST(BigramTable, KeepsHighestValuePerKeyOfAnyShape) {
  BigramTable t;
  // Two characters of every width, and keys that are not two characters.
  const BigramTable::Map keys = {{"中国", 5},
                                 {"ab", 6},
                                 {"a中", 7},
                                 {"\xF0\x9F\x98\x80中", 8},
                                 {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 9},
                                 {"中国人", 10},
                                 {"人", 11},
                                 {"", 12},
                                 {"\xE4\xB8", 13},
                                 {std::string("\0\0", 2), 14}};
  for (const auto& [k, v] : keys) {
    t.raise(k, v);
    t.raise(k, v - 1);  // a lower value never replaces a higher one
  }
  EXPECT_EQ(t.size(), keys.size());
  for (const auto& [k, v] : keys) {
    ASSERT_NE(t.find(k), nullptr) << k;
    EXPECT_EQ(*t.find(k), v) << k;
  }
  for (const char* absent : {"国中", "a", "abc", "中", "\xE4\xB8\xAD\xE5"})
    EXPECT_EQ(t.count(absent), 0u) << absent;
  EXPECT_THROW(t.at("国中"), std::out_of_range);
  EXPECT_EQ(static_cast<BigramTable::Map>(t), keys);
}

TEST(BigramTable, GrowsAndRoundTrips) {
  BigramTable t;
  BigramTable::Map all;
  for (uint32_t i = 0; i < 3000; ++i) {
    std::string k = std::string(1, static_cast<char>('A' + i % 50)) +
                    std::string(1, static_cast<char>('A' + i / 50));
    t.raise(k, i);
    all[k] = i;
  }
  EXPECT_EQ(static_cast<BigramTable::Map>(t), all);
  BigramTable copy;
  copy = static_cast<BigramTable::Map>(t);
  EXPECT_EQ(copy.at("AB"), all.at("AB"));
  copy = {{"终国", 3}};
  EXPECT_EQ(copy.size(), 1u);
  copy.clear();
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(copy.find("终国"), nullptr);
}

}  // namespace
}  // namespace kavri
