// The word-pair table: reading word_pairs.txt, and the answers the decoder's words and seams
// ask for.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/dict_wordpairs.h"
#include "core/fs_map.h"
#include "core/text.h"
#include "core_test_util.h"

namespace kavri {
namespace {

TEST(WordPairsTest, ReadsPairsAndSkipsMalformedLines) {
  test::TempDir dir;
  std::string path = dir.write("word_pairs.txt",
                               "# comment\n"
                               "它\t的\t25\r\n"
                               "回到\t了\t7\n"
                               "只有一列\n"
                               "\t空\t9\n"
                               "空\t\t9\n"
                               "零\t权重\t0\n"
                               "超\t上限\t999\n"
                               "回到\t了\t8\n"  // a repeated pair keeps its last weight
                               "的\tde\t26\n"
                               "的\tdi\t100\n"
                               "回到\thui dao\t80\n"
                               "零\tling\t0\n");
  WordPairs pairs;
  ASSERT_TRUE(pairs.load(path));
  auto find = [&](const char* a, const char* b) {
    return pairs.find(WordPairs::wordKey(a), WordPairs::wordKey(b));
  };
  EXPECT_FLOAT_EQ(find("它", "的"), 2.5f);
  EXPECT_FLOAT_EQ(find("回到", "了"), 0.8f);
  EXPECT_FLOAT_EQ(find("超", "上限"), 25.5f);
  EXPECT_FLOAT_EQ(find("的", "它"), 0.0f);  // pairs are ordered
  EXPECT_FLOAT_EQ(find("零", "权重"), 0.0f);
  EXPECT_FLOAT_EQ(find("空", ""), 0.0f);
  EXPECT_EQ(pairs.size(), 3u);
  EXPECT_FLOAT_EQ(pairs.maxWeight(), 25.5f);
  EXPECT_FLOAT_EQ(pairs.maxBefore(WordPairs::wordKey("了")), 0.8f);
  EXPECT_FLOAT_EQ(pairs.maxBefore(WordPairs::wordKey("上限")), 25.5f);
  EXPECT_FLOAT_EQ(pairs.maxBefore(WordPairs::wordKey("回到")), 0.0f);

  // Lines whose second field is pinyin give a reading's own probability, not a pair.
  EXPECT_TRUE(pairs.hasWordScores());
  auto score = [&](const char* w, const char* py) {
    float p = 1.0f;
    return pairs.wordScore(WordPairs::readingKey(w, py), p) ? p : 1.0f;
  };
  EXPECT_FLOAT_EQ(score("的", "de"), -1.3f);
  EXPECT_FLOAT_EQ(score("的", "di"), -5.0f);
  EXPECT_FLOAT_EQ(score("回到", "hui dao"), -4.0f);
  EXPECT_FLOAT_EQ(score("回到", "huidao"), 1.0f);
  EXPECT_FLOAT_EQ(score("零", "ling"), 1.0f);
  EXPECT_FLOAT_EQ(find("的", "de"), 0.0f);

  uint64_t stamp = pairs.stamp();
  EXPECT_FALSE(pairs.load(dir.file("missing.txt")));
  EXPECT_TRUE(pairs.empty());
  EXPECT_FALSE(pairs.hasWordScores());
  EXPECT_NE(pairs.stamp(), stamp);
  EXPECT_FLOAT_EQ(find("它", "的"), 0.0f);
}

// Clause-boundary lines are signed and never read as pairs or readings; their values stay
// within what a slot's byte holds.
TEST(WordPairsTest, ReadsClauseBoundaryLifts) {
  test::TempDir dir;
  WordPairs pairs;
  ASSERT_TRUE(pairs.load(dir.write("word_pairs.txt",
                                   "<s>\t把\t7\n"
                                   "<s>\t吧\t-12\n"
                                   "时\t</s>\t3\n"
                                   "是\t</s>\t-400\n"
                                   "<s>\t零\t0\n"
                                   "<s>\t坏\tx\n"
                                   "<s>当\t时</s>\t15\n"
                                   "<s>当\t是</s>\t-3\n")));
  auto lift = [&](const char* ch, ClauseSide side) {
    return pairs.boundaryLift(WordPairs::wordKey(ch), side);
  };
  EXPECT_FLOAT_EQ(lift("把", ClauseSide::Start), 0.7f);
  EXPECT_FLOAT_EQ(lift("把", ClauseSide::End), 0.0f);
  EXPECT_FLOAT_EQ(lift("吧", ClauseSide::Start), -1.2f);
  EXPECT_FLOAT_EQ(lift("时", ClauseSide::End), 0.3f);
  EXPECT_FLOAT_EQ(lift("时", ClauseSide::Start), 0.0f);
  EXPECT_FLOAT_EQ(lift("是", ClauseSide::End), -12.7f);
  EXPECT_FLOAT_EQ(lift("零", ClauseSide::Start), 0.0f);
  EXPECT_FLOAT_EQ(lift("坏", ClauseSide::Start), 0.0f);
  // Frames: a clause's last character after its first, in that order only.
  auto frame = [&](const char* first, const char* last) {
    return pairs.frameLift(WordPairs::wordKey(first), WordPairs::wordKey(last));
  };
  EXPECT_FLOAT_EQ(frame("当", "时"), 1.5f);
  EXPECT_FLOAT_EQ(frame("当", "是"), -0.3f);
  EXPECT_FLOAT_EQ(frame("时", "当"), 0.0f);
  EXPECT_FLOAT_EQ(lift("当", ClauseSide::Start), 0.0f);
  EXPECT_FLOAT_EQ(lift("时", ClauseSide::End), 0.3f);
  EXPECT_EQ(pairs.size(), 0u);
  EXPECT_FALSE(pairs.hasWordScores());
  EXPECT_FLOAT_EQ(pairs.find(WordPairs::wordKey("<s>"), WordPairs::wordKey("把")), 0.0f);
  EXPECT_FALSE(pairs.empty());
}

// Triple lines give what a third word gains after two, found through the history of the first
// two; a history no triple begins with is 0, and the order of the words counts.
TEST(WordPairsTest, ReadsWordTriples) {
  test::TempDir dir;
  WordPairs pairs;
  ASSERT_TRUE(pairs.load(dir.write("word_pairs.txt",
                                   "我们\t必须\t得\t12\n"
                                   "把\t它\t注释\t400\n"
                                   "把\t它\t删除\t0\n"
                                   "坏\t行\t\t5\n"
                                   "我们\t必须\t9\n")));
  auto key = WordPairs::wordKey;
  uint64_t h = pairs.tripleHistory(key("我们"), key("必须"));
  ASSERT_NE(h, 0u);
  EXPECT_FLOAT_EQ(pairs.findTriple(h, key("得")), 1.2f);
  EXPECT_FLOAT_EQ(pairs.findTriple(h, key("的")), 0.0f);
  EXPECT_EQ(pairs.tripleHistory(key("必须"), key("我们")), 0u);
  EXPECT_EQ(pairs.tripleHistory(key("坏"), key("行")), 0u);
  uint64_t ba = pairs.tripleHistory(key("把"), key("它"));
  EXPECT_FLOAT_EQ(pairs.findTriple(ba, key("注释")), 25.5f);
  EXPECT_FLOAT_EQ(pairs.findTriple(ba, key("删除")), 0.0f);
  EXPECT_FLOAT_EQ(pairs.maxTripleBefore(key("得")), 1.2f);
  EXPECT_FLOAT_EQ(pairs.maxTripleBefore(key("必须")), 0.0f);
  EXPECT_TRUE(pairs.hasTriples());
  // The pair line beside them is still a pair.
  EXPECT_FLOAT_EQ(pairs.find(key("我们"), key("必须")), 0.9f);
  EXPECT_EQ(pairs.size(), 1u);
}

// Large enough for the tables to keep a filter of their keys, which grows with them, is packed
// and mapped with them, and comes along when a mapped table changes.
TEST(WordPairsTest, GrowsBeyondItsFirstSize) {
  auto weightOf = [](int i) { return 1.0f + static_cast<float>(i % 20) * 0.1f; };
  auto find = [](const WordPairs& p, int i, const char* second) {
    return p.find(WordPairs::wordKey("词" + std::to_string(i)), WordPairs::wordKey(second));
  };
  WordPairs pairs;
  for (int i = 0; i < 5000; ++i) pairs.add("词" + std::to_string(i), "后", weightOf(i));
  EXPECT_EQ(pairs.size(), 5000u);

  test::TempDir dir;
  dir.write("word_pairs.bin", pairs.packed());
  WordPairs mapped;
  std::string why;
  ASSERT_TRUE(mapped.loadPacked(dir.file("word_pairs.bin"), why)) << why;
  for (const WordPairs* p : {&pairs, &mapped}) {
    for (int i = 0; i < 5000; ++i) ASSERT_NEAR(find(*p, i, "后"), weightOf(i), 1e-4) << i;
    for (int i = 0; i < 5000; ++i) ASSERT_FLOAT_EQ(find(*p, i, "前"), 0.0f) << i;
  }
  mapped.add("词1", "前", 2.0f);
  EXPECT_FLOAT_EQ(find(mapped, 1, "前"), 2.0f);
  for (int i = 0; i < 5000; i += 7) EXPECT_NEAR(find(mapped, i, "后"), weightOf(i), 1e-4) << i;
}

// Every answer the decoder asks for, over a set of words, as one comparable list.
std::vector<float> answers(const WordPairs& p, const std::vector<std::string>& words) {
  std::vector<float> out{p.maxWeight(), static_cast<float>(p.size()),
                         p.hasWordScores() ? 1.0f : 0.0f};
  for (const auto& a : words) {
    uint64_t ka = WordPairs::wordKey(a);
    out.push_back(p.maxBefore(ka));
    out.push_back(p.startsPairs(ka) ? 1.0f : 0.0f);
    for (const auto& b : words) {
      out.push_back(p.find(ka, WordPairs::wordKey(b)));
      float logProb = 1.0f;
      out.push_back(p.wordScore(WordPairs::readingKey(a, b), logProb) ? logProb : 1.0f);
    }
    out.push_back(p.boundaryLift(ka, ClauseSide::Start));
    out.push_back(p.boundaryLift(ka, ClauseSide::End));
    for (const auto& b : words) out.push_back(p.frameLift(ka, WordPairs::wordKey(b)));
    out.push_back(p.maxTripleBefore(ka));
    for (const auto& b : words) {
      uint64_t h = p.tripleHistory(ka, WordPairs::wordKey(b));
      out.push_back(h != 0 ? 1.0f : 0.0f);
      for (const auto& c : words) out.push_back(p.findTriple(h, WordPairs::wordKey(c)));
    }
  }
  return out;
}

constexpr const char* kSmallText =
    "它\t的\t25\n回到\t了\t8\n超\t上限\t999\n的\tde\t26\n回到\thui dao\t80\n"
    "<s>\t它\t-4\n的\t</s>\t6\n回到\t了\t的\t7\n<s>它\t了</s>\t9\n";
const std::vector<std::string> kWords = {"它",   "的", "回到",    "了", "超",
                                         "上限", "de", "hui dao", "甲", "乙"};

// The packed form beside the text is mapped in its place and answers exactly as the text does,
// also once copied or changed.
TEST(WordPairsTest, PackedFileAnswersLikeTheText) {
  test::TempDir dir;
  WordPairs text;
  ASSERT_TRUE(text.loadText(dir.write("word_pairs.txt", kSmallText)));
  dir.write("word_pairs.bin", text.packed());
  // The text beside it now differs: only the packed file can give the first answers.
  dir.write("word_pairs.txt", "甲\t乙\t30\n");

  WordPairs packed;
  std::vector<std::string> diag;
  ASSERT_TRUE(packed.load(dir.file("word_pairs.txt"),
                          [&](const std::string& line) { diag.push_back(line); }));
  EXPECT_TRUE(diag.empty());
  EXPECT_EQ(answers(packed, kWords), answers(text, kWords));
  EXPECT_EQ(packed.packed(), text.packed());

  WordPairs copy = packed;
  EXPECT_EQ(answers(copy, kWords), answers(text, kWords));
  uint64_t stamp = packed.stamp();
  packed.add("甲", "乙", 1.5f);
  text.add("甲", "乙", 1.5f);
  EXPECT_NE(packed.stamp(), stamp);
  EXPECT_EQ(answers(packed, kWords), answers(text, kWords));
  EXPECT_FLOAT_EQ(copy.find(WordPairs::wordKey("甲"), WordPairs::wordKey("乙")), 0.0f);
}

// A damaged packed file is never read out of bounds: it is told to the sink and the text is read.
TEST(WordPairsTest, DamagedPackedFileFallsBackToTheText) {
  WordPairs source;
  {
    test::TempDir dir;
    ASSERT_TRUE(source.loadText(dir.write("word_pairs.txt", kSmallText)));
  }
  const std::string good = source.packed();
  auto setWord = [](std::string bytes, size_t index, uint64_t value) {
    std::memcpy(bytes.data() + 8 * index, &value, 8);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"header cut", good.substr(0, 40)},
      {"slots cut", good.substr(0, good.size() - 8)},
      {"trailing byte", good + "x"},
      {"wrong magic", setWord(good, 0, 0x1234)},
      {"wrong version", setWord(good, 1, 99)},
      {"weight above a byte", setWord(good, 2, 256)},
      {"slot count not a power of two", setWord(good, 3, 1000)},
      {"slot count beyond the file", setWord(good, 3, uint64_t{1} << 40)},
      {"no free slot", setWord(good, 4, 1024)},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.write("word_pairs.bin", c.bytes);
    WordPairs pairs;
    std::vector<std::string> diag;
    EXPECT_TRUE(pairs.load(dir.write("word_pairs.txt", "甲\t乙\t30\n"),
                           [&](const std::string& line) { diag.push_back(line); }))
        << c.name;
    EXPECT_EQ(diag.size(), 1u) << c.name;
    EXPECT_FLOAT_EQ(pairs.find(WordPairs::wordKey("甲"), WordPairs::wordKey("乙")), 3.0f) << c.name;
    EXPECT_FLOAT_EQ(pairs.find(WordPairs::wordKey("它"), WordPairs::wordKey("的")), 0.0f) << c.name;
  }
}

// The shipped packed file is what packing the shipped text gives: a text regenerated without
// packing it again fails here.
TEST(WordPairsTest, ShippedPackedFileMatchesTheText) {
  const std::string txt = std::string(KAVRI_DATA_DIR) + "/word_pairs.txt";
  FileText shipped;
  ASSERT_TRUE(shipped.open(std::string(KAVRI_DATA_DIR) + "/word_pairs.bin"));
  WordPairs text;
  ASSERT_TRUE(text.loadText(txt));
  ASSERT_TRUE(text.packed() == shipped.view()) << "run tools/datagen/generate.sh or kavri-pack";

  WordPairs packed;
  std::string why;
  ASSERT_TRUE(packed.loadPacked(std::string(KAVRI_DATA_DIR) + "/word_pairs.bin", why)) << why;
  // A few listed pairs and readings, and words around them.
  std::vector<std::string> words = {"我们", "的",   "中国",   "人民", "了",
                                    "是",   "一个", "wo men", "de"};
  FileText lines;
  ASSERT_TRUE(lines.open(txt));
  int taken = 0;
  forEachLine(lines.view(), [&](std::string_view line) {
    size_t a = line.find('\t');
    size_t b = line.find('\t', a + 1);
    if (taken++ % 50000 != 0 || a == std::string_view::npos || b == std::string_view::npos) return;
    words.emplace_back(line.substr(0, a));
    words.emplace_back(line.substr(a + 1, b - a - 1));
  });
  EXPECT_EQ(answers(packed, words), answers(text, words));
}

}  // namespace
}  // namespace kavri
