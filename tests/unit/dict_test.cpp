#include "core/dict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "core_test_util.h"

namespace kavri {
namespace {

using test::TempDir;

const Dictionary::Item* findItem(const std::vector<Dictionary::Item>& items,
                                 const std::string& word) {
  for (const auto& item : items)
    if (item.entry.word == word) return &item;
  return nullptr;
}

TEST(TextHelpers, Utf8AndSplitting) {
  EXPECT_EQ(utf8Len(0x41), 1);
  EXPECT_EQ(utf8Len(0xC3), 2);
  EXPECT_EQ(utf8Len(0xE4), 3);
  EXPECT_EQ(utf8Len(0xF0), 4);
  EXPECT_EQ(utf8Len(0x80), 1);  // continuation byte
  EXPECT_EQ(utf8Chars(""), 0u);
  EXPECT_EQ(utf8Chars("a中国"), 3u);
  EXPECT_EQ(utf8Chars("a\xE4\xB8"), 2u);  // truncated last character still counts
  // isSingleChar is utf8Chars(word) == 1 for every size a lead byte can or cannot cover.
  for (const char* w : {"", "a", "ab", "\xC3\xBC",
                        "\xC3\xBC"
                        "a",
                        "中", "\xE4\xB8", "中a", "\xF0\x9F\x98\x80",
                        "\xF0\x9F\x98\x80"
                        "a",
                        "\xF0\x9F", "\x80\x80", "abcdefgh"})
    EXPECT_EQ(isSingleChar(w), utf8Chars(w) == 1) << w;
  EXPECT_EQ(split("a\t\tb", '\t'), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(split("", '\t'), (std::vector<std::string>{""}));
  EXPECT_EQ(split("a\t", '\t'), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(trimWs(" \t\r\nab c\n "), "ab c");
  EXPECT_EQ(trimWs("\t\t"), "");
  EXPECT_EQ(firstChars("中国人", 2), "中国");
  EXPECT_EQ(firstChars("中\xE5", 5), "中\xE5");  // clipped at the end
  EXPECT_EQ(lastChars("中国人", 2), "国人");
  EXPECT_EQ(lastChars("ab", 5), "ab");
}

TEST(DictKeys, KeyOfAlwaysFoldsStoredKeys) {
  EXPECT_EQ(Dictionary::keyOf("zhong guo"), "zongguo");
  EXPECT_EQ(Dictionary::keyOf("zhang  san "), "zansan");
  EXPECT_EQ(Dictionary::keyOf("xi an"), Dictionary::keyOf("xian"));
  EXPECT_EQ(Dictionary::keyOf(" "), "");
  EXPECT_EQ(Dictionary::keyOf("zhang san", {false, false}), "zhangsan");
}

TEST(DictLoad, ColumnRulesOfSystemAndUserFiles) {
  TempDir dir;
  std::string path = dir.write("d.txt",
                               "# comment\tx\t1\n"
                               "\n"
                               "两列\tliang\n"
                               "空\t \t5\n"
                               "\tkong\t5\n"
                               "三列\tsan lie\t100\r\n"
                               "四列\tsi lie\t100\t5\n"
                               "五列\twu lie\t100\t5\t4\n"
                               "六列\tliu lie\t7\t9\t2\t1\textra\n"
                               "坏数\thuai shu\tx12\t0\t258\n"
                               "负数\tfu shu\t-5\n");
  std::vector<Dictionary::Item> items;
  Dictionary dict;
  dict.loadTsv(path, items, kFoldAll, false);
  EXPECT_EQ(items.size(), 6u);
  struct Want {
    const char* word;
    uint32_t freq;
    int64_t lastUsed;
    uint8_t type, cat;
  };
  const Want wants[] = {{"三列", 100, 0, 1, 0}, {"四列", 100, 0, 1, 0}, {"五列", 100, 5, 4, 0},
                        {"六列", 7, 9, 2, 1},   {"坏数", 0, 0, 2, 0},   {"负数", 0, 0, 1, 0}};
  for (const Want& w : wants) {
    const Dictionary::Item* item = findItem(items, w.word);
    ASSERT_NE(item, nullptr) << w.word;
    EXPECT_EQ(item->entry.freq, w.freq) << w.word;
    EXPECT_EQ(item->entry.lastUsed, w.lastUsed) << w.word;
    EXPECT_EQ(item->entry.type, w.type) << w.word;
    EXPECT_EQ(item->entry.cat, w.cat) << w.word;
  }
  EXPECT_EQ(findItem(items, "三列")->key, "sanlie");
  EXPECT_EQ(findItem(items, "三列")->entry.pinyin, "san lie");

  // The user rules: default type 3, old five-column names unclassified, duplicates merged.
  std::string user = dir.write("u.txt",
                               "学\txue\t2\n"
                               "名字\tming zi\t3\t10\t2\n"
                               "学\txue\t5\t50\t3\t0\n"
                               "学\txue\t1\t20\n");
  std::vector<Dictionary::Item> userItems;
  dict.loadTsv(user, userItems, kFoldAll, true);
  ASSERT_EQ(userItems.size(), 2u);
  const Dictionary::Item* xue = findItem(userItems, "学");
  EXPECT_EQ(xue->entry.type, 3);
  EXPECT_EQ(xue->entry.freq, 8u);
  EXPECT_EQ(xue->entry.lastUsed, 50);
  const Dictionary::Item* name = findItem(userItems, "名字");
  EXPECT_EQ(name->entry.type, 2);
  EXPECT_EQ(name->entry.cat, 2);

  // A missing file leaves the list alone.
  dict.loadTsv(dir.file("missing.txt"), userItems, kFoldAll, true);
  EXPECT_EQ(userItems.size(), 2u);
}

TEST(DictLoad, SortedByKeyThenFreqDescending) {
  TempDir dir;
  std::string path = dir.write("d.txt", "甲\tzhang\t10\n乙\tzan\t30\n丙\tan\t1\n丁\tzang\t20\n");
  Dictionary dict;
  std::vector<Dictionary::Item> items;
  dict.loadTsv(path, items, kFoldAll, false);
  std::vector<std::string> order;
  for (const auto& item : items) order.push_back(item.entry.word);
  EXPECT_EQ(order, (std::vector<std::string>{"丙", "乙", "丁", "甲"}));  // zang folds to zan
}

// More distinct syllables than the packed sums table takes, in a list read in two halves.
std::string manySyllables() {
  std::string text;
  for (int i = 0; i < 4000; ++i)
    text += "词\tx" + std::to_string(i % 700) + " y" + std::to_string(i % 13) + "\t" +
            std::to_string(i) + "\n";
  return text;
}

// The freq sums per syllable as written that the rows of a list add up to.
std::map<std::string, uint32_t> syllableSums(const std::vector<Dictionary::Item>& items) {
  std::map<std::string, uint32_t> sums;
  for (const auto& item : items) {
    std::istringstream syllables(item.entry.pinyin);
    std::string syl;
    while (syllables >> syl) sums[syl] = saturatingAdd(sums[syl], item.entry.freq);
  }
  return sums;
}

std::map<std::string, uint32_t> sumsOf(const SyllableSums& sums) {
  std::map<std::string, uint32_t> out;
  sums.forEach([&](std::string_view syl, uint32_t sum) {
    EXPECT_TRUE(out.emplace(syl, sum).second) << syl;
  });
  return out;
}

// The compact system list holds exactly what the line reader makes of the same text, and
// sums its syllables' freqs as they are.
TEST(DictLoad, CompactListMatchesLineReader) {
  const std::string longWord(3000, 'w');
  // Large enough to be read in two halves: lines that are skipped, rows with extra fields and
  // equal keys on both sides of the middle, out of order.
  std::string large;
  const char* syllables[] = {"zhong", "guo", "ren", "min", "an", "zan"};
  for (int half = 0; half < 2; ++half) {
    for (int i = 0; i < 2500; ++i) {
      std::string pinyin = std::string(syllables[i % 6]) + " " + syllables[(i / 6) % 6];
      large += "词" + std::to_string(i) + "\t" + pinyin + "\t" + std::to_string(i * 7 % 1000);
      large += i % 97 == 0 ? "\t" + std::to_string(half * 5000 + i) + "\t4\t1\n" : "\n";
    }
    for (int i = 0; half == 0 && i < 300; ++i) large += i % 2 ? "# note\n" : "空\t \t5\n";
  }
  const std::string texts[] = {
      large,
      "",
      "\n\n# comment only\n",
      "中\tzhong\t5",  // no line end at all
      "国\tguo\t3\r\n中国\tzhong guo\t9\r\n",
      "乙\tzan\t30\n甲\tzhang\t10\n丁\tzang\t30\n丙\tan\t1\n",  // out of order, ties
      "五列\twu lie\t100\t5\t4\n六列\tliu lie\t7\t-9\t2\t1\textra\n空\t \t5\n丁\tding\t3\t7\n",
      longWord + "\t" + std::string(2000, 'a') + " ba\t1\n长\tchang\t2\n",
      "甲\tzhong guo\t4294967295\n乙\tzhong\t7\n丙\tZhong\t1\n",  // sums saturate
      manySyllables(),
  };
  TempDir dir;
  for (const std::string& text : texts) {
    std::vector<Dictionary::Item> items;
    Dictionary().loadTsv(dir.write("d.txt", text), items, kFoldAll, false);
    SystemWords words;
    words.load(FileText(text), kFoldAll);
    ASSERT_EQ(words.size(), items.size()) << text;
    for (size_t i = 0; i < items.size(); ++i) {
      const Entry& e = items[i].entry;
      WordView v = words.at(i);
      EXPECT_EQ(words.keyAt(i), items[i].key);
      EXPECT_EQ(v.word, e.word);
      EXPECT_EQ(v.pinyin, e.pinyin);
      EXPECT_EQ(v.freq, e.freq);
      EXPECT_EQ(v.type, e.type);
      EXPECT_EQ(v.cat, e.cat);
      EXPECT_EQ(v.lastUsed, e.lastUsed);
    }
    std::vector<uint32_t> shortRows;  // words of one character at most
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].entry.word.size() <= SystemWords::kShortWord)
        shortRows.push_back(static_cast<uint32_t>(i));
    EXPECT_EQ(words.shortRows(), shortRows) << text;
    EXPECT_EQ(sumsOf(words.syllableSums()), syllableSums(items)) << text;
  }
}

TEST(DictLoad, CompactListAddKeepsOrderAndLookup) {
  SystemWords words;
  words.load(FileText("中\tzhong\t5\n"), kFoldAll);
  words.add("钟", "zhong", 5);  // after its equal
  words.add("种", "zhong", 9);  // before lower freqs
  words.add("啊", "a", 1);
  words.add("无键", " ", 1);  // no key: not a word
  std::vector<std::string> order;
  for (size_t i = 0; i < words.size(); ++i) order.emplace_back(words.at(i).word);
  EXPECT_EQ(order, (std::vector<std::string>{"啊", "种", "中", "钟"}));
  EXPECT_EQ(words.shortRows(), (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(words.lowerBound("zong"), 1u);
  EXPECT_EQ(words.lowerBound("zz"), 4u);
  EXPECT_EQ(words.lowerBound(""), 0u);
}

// lowerBound starts from the rows of the key's first two bytes: it must agree with a plain
// search for keys of every length, at the edges of those stretches and past the last one.
TEST(DictLoad, LowerBoundAgreesWithAPlainSearch) {
  SystemWords words;
  words.load(FileText("啊\ta\t9\n爱\tai\t8\n安\tan\t7\n阿哈\ta ha\t6\n吧\tba\t5\n"
                      "中\tzhong\t5\n中国\tzhong guo\t4\n在\tzai\t3\n"),
             kFoldAll);
  const char* queries[] = {"",    "a",       "ai", "aha", "ahb", "an",  "ao",   "az",      "b",
                           "ba",  "bb",      "c",  "z",   "za",  "zai", "zaiz", "zo",      "zong",
                           "zon", "zongguo", "zp", "zz",  "zzz", "{",   "\x7F", "\xFF\xFF"};
  for (const char* q : queries) {
    size_t plain = 0;
    while (plain < words.size() && words.keyAt(plain) < std::string_view(q)) ++plain;
    EXPECT_EQ(words.lowerBound(q), plain) << q;
  }
}

class SystemDictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::loadFixtureSyllables(dict);
    ASSERT_TRUE(dict.loadSystem(test::coreFixtureDir() + "/dict_sys.txt"));
  }
  Dictionary dict;
};

TEST_F(SystemDictTest, DerivedTables) {
  EXPECT_EQ(dict.bigram.at("中国"), 3000u);  // from 中国 (3000), higher than 中国人 (800)
  EXPECT_EQ(dict.bigram.at("国人"), 800u);
  EXPECT_EQ(dict.bigram.count("人"), 0u);
  EXPECT_EQ(dict.domainCharFreq.at("芯"), 5000u);
  EXPECT_EQ(dict.domainCharFreq.count("中"), 0u);
  EXPECT_EQ(dict.sylFreqs.at("zhong"), 5000u + 3000u + 800u);
  double total = 0;
  for (const auto& [s, f] : dict.sylFreqs) total += f;
  EXPECT_DOUBLE_EQ(dict.sylFreqTotal, total);
  // Unknown and rare syllables cost the same (frequency raised to 200).
  EXPECT_FLOAT_EQ(dict.sylCost("qqq"), dict.sylCost("ng"));
  EXPECT_FLOAT_EQ(dict.sylCost("ZHONG"), dict.sylCost("zhong"));
  EXPECT_FLOAT_EQ(dict.sylCost("zhong"), static_cast<float>(std::log10(8800.0 / total)));
  EXPECT_LT(dict.sylCost("zhong"), 0);
  EXPECT_FLOAT_EQ(dict.sylCost("lv"), static_cast<float>(std::log10(200.0 / total)));
  // Costs follow the counts however they were changed, also past the table made of them.
  dict.sylFreqs["qqq"] = 9000;
  dict.sylFreqTotal = total + 9000;
  EXPECT_FLOAT_EQ(dict.sylCost("qqq"), static_cast<float>(std::log10(9000.0 / (total + 9000))));
  EXPECT_FLOAT_EQ(dict.sylCost("zhong"), static_cast<float>(std::log10(8800.0 / (total + 9000))));
}

// The indexes and the pair table name rows of the list they were built from: a list that
// fails to load leaves none of them behind.
TEST_F(SystemDictTest, FailedReloadKeepsNoTablesOfTheListBefore) {
  ASSERT_FALSE(dict.strokeIndex.empty());
  ASSERT_NE(dict.radicalInitialOf("中"), 0);
  TempDir dir;
  EXPECT_FALSE(dict.loadSystem(dir.write("dict_sys.txt", "# only a comment\n")));
  std::vector<Candidate> out;
  dict.lookupByStroke("s", out, 60);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(dict.radicalInitialOf("中"), 0);
  EXPECT_TRUE(dict.bigram.empty());
}

TEST(DictLoad, MissingOrEmptySystemFileFails) {
  TempDir dir;
  Dictionary dict;
  EXPECT_FALSE(dict.loadSystem(dir.file("dict_sys.txt")));
  EXPECT_FALSE(dict.loadSystem(dir.write("dict_sys.txt", "# only a comment\n\n")));
}

// The table's values are the very ones log10f gives, on both sides of its end.
TEST(DictScore, FreqLogAsLog10f) {
  for (uint32_t freq : {0u, 1u, 999u, 65535u, 65536u, 4000000000u})
    EXPECT_EQ(freqLog(freq), log10f(static_cast<float>(freq) + 10.0f)) << freq;
}

TEST(DictScore, FusedCharFreq) {
  CharFreqs domain{{"芯", 5000}, {"大", 4000000000u}};
  EXPECT_EQ(fusedCharFreq(domain, "中", 100), 100u);    // not in the domain table
  EXPECT_EQ(fusedCharFreq(domain, "芯", 0), 0u);        // zero stays zero
  EXPECT_EQ(fusedCharFreq(domain, "芯", 2000), 2000u);  // less than ~4 times
  uint32_t raised = fusedCharFreq(domain, "芯", 100);   // d = log10(50) ~ 1.7
  EXPECT_EQ(
      raised,
      static_cast<uint32_t>(
          std::pow(10.0, static_cast<double>(static_cast<float>(std::log10(50.0)) * 0.55f)) * 100));
  EXPECT_EQ(fusedCharFreq(domain, "大", 1), 60000u);  // capped
}

TEST_F(SystemDictTest, MatchExactKeyScoresUserAndSystemItems) {
  static constexpr int64_t now = 1707472800;
  dict.clock = [] { return now; };
  dict.userItems.push_back({"zong", {"中", "zhong", 5000, kTypeLearned, now - 3600, 0}});
  dict.userItems.push_back({"zongguo", {"中国", "zhong guo", 3000, kTypeWord, now - 3600, 0}});
  std::vector<Candidate> out;
  dict.matchExactKey("zongguo", out, true);
  ASSERT_EQ(out.size(), 2u);  // user copy and system entry, no de-duplication
  float base = 1.5f * log10f(3010.0f);
  EXPECT_FLOAT_EQ(out[1].score, base);                // system list, never used
  EXPECT_FLOAT_EQ(out[0].score, 2.5f * base * 4.0f);  // user list, used an hour ago
  out.clear();
  dict.matchExactKey("zong", out, false);
  ASSERT_EQ(out.size(), 1u);
  float single = (1.0f + 5000.0f * 0.5f / 5003.0f) * log10f(5010.0f) * 1.36f;
  EXPECT_NEAR(out[0].score, single, 1e-4);
  out.clear();
  dict.matchExactKey("", out, true);
  dict.matchExactKey("zon", out, true);
  EXPECT_TRUE(out.empty());
}

TEST(DictScore, TypeWeightsAndRecency) {
  EXPECT_FLOAT_EQ(typeWeight(1), 1.5f);
  EXPECT_FLOAT_EQ(typeWeight(2), 6.0f);
  EXPECT_FLOAT_EQ(typeWeight(3), 4.0f);
  EXPECT_FLOAT_EQ(typeWeight(4), 1.5f);
  EXPECT_FLOAT_EQ(typeWeight(9), 1.0f);
  const int64_t now = 100 * 86400;
  EXPECT_FLOAT_EQ(recencyFactor(0, now), 1.0f);
  EXPECT_FLOAT_EQ(recencyFactor(now + 10, now), 1.0f);  // in the future
  EXPECT_FLOAT_EQ(recencyFactor(now - 86400, now), 4.0f);
  EXPECT_FLOAT_EQ(recencyFactor(now - 7 * 86400, now), 2.0f);
  EXPECT_FLOAT_EQ(recencyFactor(now - 30 * 86400, now), 1.3f);
  EXPECT_FLOAT_EQ(recencyFactor(now - 31 * 86400, now), 1.0f);
}

}  // namespace
}  // namespace kavri
