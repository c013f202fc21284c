// Packed pair counts answer exactly what a table of concatenated key strings answers,
// including keys and queries that do not split into single characters.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "core/dict_pairs.h"

namespace kavri {
namespace {

struct Query {
  const char* ch;
  char dir;
  const char* nb;
  const char* syl;
};

// Every query answered by PairCounts equals the plain lookup of ch + dir + nb + syl.
void expectSameAsStrings(const std::unordered_map<std::string, uint32_t>& table,
                         std::initializer_list<Query> queries) {
  PairCounts packed(table);
  EXPECT_EQ(packed.size(), table.size());
  for (const Query& q : queries) {
    std::string key = std::string(q.ch) + q.dir + q.nb + q.syl;
    auto it = table.find(key);
    uint32_t want = it == table.end() ? 0 : it->second;
    EXPECT_EQ(packed.count(q.ch, q.dir, q.nb, q.syl), want) << key;
  }
}

TEST(PairCounts, SameAnswersAsConcatenatedKeys) {
  std::initializer_list<Query> queries = {{"国", 'L', "中", "guo"},
                                          {"国", 'R', "中", "guo"},
                                          {"国", 'L', "美", "guo"},
                                          {"国", 'L', "中", "gu"},
                                          {"国", 'L', "中", "guoo"},
                                          {"国", 'L', "中", ""},
                                          {"中国", 'L', "人", "ren"},
                                          {"中", 'L', "国L人", "ren"},
                                          {"a", 'L', "b", "c"},
                                          {"ab", 'c', "d", ""},
                                          {"\xE4\xB8", 'L', "\xAD", "x"},
                                          {"\xF0\x9F\x98\x80", 'R', "中", "a"},
                                          {"行", 'L', "银", "hang"},
                                          {"国", 'L', "中", "zhuangzhuang"},
                                          {"国", 'L', "中", "zhuangzhua"},
                                          {"x", 'L', "", ""}};
  // The shipped form only.
  expectSameAsStrings({{"国L中guo", 100},
                       {"国R中guo", 7},
                       {"国L美guo", 4000000000u},
                       {"国L大guo", 0},
                       {"行L银hang", 900},
                       {"国L中zhuangzhuang", 2},
                       {"\xF0\x9F\x98\x80R中a", 3}},
                      queries);
  // Keys that only a concatenation produces, and keys too short to split.
  expectSameAsStrings({{"国L中guo", 100},
                       {"中国L人ren", 5},
                       {"abcd", 6},
                       {"ab", 8},
                       {"a", 9},
                       {"\xE4\xB8\xADL\xAD", 4},
                       {"x", 1}},
                      queries);
}

TEST(PairCounts, GroupsOfNeighbours) {
  PairCounts p({{"国L中guo", 100}, {"国L美guo", 40}, {"国R中guo", 7}, {"国L中gu", 5}});
  PairCounts::Group g = p.group("国", 'L', "guo");
  ASSERT_TRUE(g.valid);
  EXPECT_EQ(g.end - g.begin, 2);
  uint32_t code = 0;
  ASSERT_TRUE(PairCounts::charCode("中", code));
  EXPECT_EQ(PairCounts::countIn(g, code), 100u);
  ASSERT_TRUE(PairCounts::charCode("大", code));
  EXPECT_EQ(PairCounts::countIn(g, code), 0u);
  PairCounts::Group none = p.group("国", 'L', "zzz");  // syllable never seen
  EXPECT_TRUE(none.valid);
  EXPECT_EQ(none.begin, none.end);
  EXPECT_FALSE(p.group("中国", 'L', "guo").valid);       // not one character
  EXPECT_FALSE(PairCounts::charCode("\xE4\xB8", code));  // truncated

  p = {{"国L中guo", 1}, {"ab", 2}};  // a key outside the packed form disables groups
  EXPECT_FALSE(p.group("国", 'L', "guo").valid);
  EXPECT_EQ(p.count("国", 'L', "中", "guo"), 1u);
  p.clear();
  EXPECT_TRUE(p.empty());
}

}  // namespace
}  // namespace kavri
