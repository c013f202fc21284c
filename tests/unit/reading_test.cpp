// Reading tables and name annotation: loader rules, the count lookups, smoothing, and the
// choices of the annotator (proper names, surnames, pruning, word bonus, failures).
#include <gtest/gtest.h>

#include <algorithm>

#include "core/dict.h"
#include "core/dict_reading.h"
#include "core_test_util.h"

namespace kavri {
namespace {

using test::TempDir;

// The loader tests write small tab-separated files to a temporary directory and then inspect the
// Dictionary maps directly. The count tests fill the same maps by hand, using keys joined from
// character, position digit or side letter with neighbour, and reading. The name tests share a
// fixture that seeds character readings and proper names, and its read helper turns the result or
// error of nameToPinyin into one string to compare. Each test starts from a fresh Dictionary, but
// table changes add up within a test, so the order of its statements matters.
TEST(ReadingLoad, CharPinyinRules) {
  TempDir dir;
  Dictionary d;
  std::string path = dir.write("c.txt",
                               "# comment\n"
                               "\n"
                               "无表\n"
                               "\tzhong\n"
                               "中\tzhong,,zhong2\r\n"
                               "单\tdan,shan,chan\tshan,chan\r\n"
                               "乐\tle\n"
                               "乐\tyue,le\n");
  ASSERT_TRUE(d.loadCharPinyin(path));
  // The line without a tab and the one with an empty character leave no entry, and the two lines
  // for 乐 share one: 中, 单 and 乐 remain.
  EXPECT_EQ(d.charReadings.size(), 3u);
  // The empty item between the commas is dropped, and the carriage return does not stick to
  // zhong2.
  EXPECT_EQ(d.charReadings["中"].readings, (std::vector<std::string>{"zhong", "zhong2"}));
  EXPECT_EQ(d.charReadings["中"].surnameReadings, "");
  EXPECT_EQ(d.charReadings["单"].surnameReadings, "shan,chan");
  // The later line replaces the earlier one instead of merging with it, so yue now comes first.
  EXPECT_EQ(d.charReadings["乐"].readings, (std::vector<std::string>{"yue", "le"}));
  // A failed load still empties the table, so readings from an earlier file do not linger.
  EXPECT_FALSE(d.loadCharPinyin(dir.file("missing.txt")));
  EXPECT_TRUE(d.charReadings.empty());
}

TEST(ReadingLoad, CountFilesAndProperNames) {
  TempDir dir;
  Dictionary d;
  ASSERT_TRUE(d.loadCharPosPinyin(dir.write("p.txt",
                                            "# c\n"
                                            "乐\t0\tle\t12\r\n"
                                            "乐\t2\tyue\tabc\n"
                                            "乐\t1\t\t5\n"
                                            "乐\t1\tyue\n"
                                            "乐\t0\tle\t30\n")));
  EXPECT_EQ(d.posFreqs.size(), 2u);
  EXPECT_EQ(d.posFreq("乐", 0, "le"), 30u);  // the later line replaces the count
  EXPECT_EQ(d.posFreq("乐", 2, "yue"), 0u);  // not a number
  // Position 7 is read as digit 2, the key of the line above; -1 is read as digit 1, which has no
  // count for le.
  EXPECT_EQ(d.posFreq("乐", 7, "yue"), 0u);
  EXPECT_EQ(d.posFreq("乐", -1, "le"), 0u);

  // A later line replaces a key's count; the last line needs no line end.
  ASSERT_TRUE(d.loadCharPairPinyin(dir.write("q.txt",
                                             "行\tL\t银\thang\t900\r\n"
                                             "行\tR\t\txing\t5\n"
                                             "行\tR\t走\txing\n"
                                             "行\tR\t银\thang\t5\n"
                                             "行\tL\t银\thang\t901")));
  // The lines with an empty neighbour or no count field leave no entry. The side is part of the
  // key, so 银 on the left and on the right of 行 are two entries.
  EXPECT_EQ(d.pairFreqs.size(), 2u);
  EXPECT_EQ(d.pairFreq("行", 'L', "银", "hang"), 901u);
  EXPECT_EQ(d.pairFreq("行", 'L', "", "hang"), 0u);
  EXPECT_EQ(d.pairFreq("行", 'R', "银", "hang"), 5u);
  EXPECT_EQ(d.pairFreq("行", 'R', "走", "xing"), 0u);
  EXPECT_FALSE(d.loadCharPairPinyin(dir.file("missing.txt")));
  EXPECT_TRUE(d.pairFreqs.empty());

  ASSERT_TRUE(d.loadProperPinyin(dir.write("n.txt",
                                           "# c\n"
                                           "重庆\tchong qing  \r\n"
                                           "无拼音\t\n"
                                           "没有制表符\n"
                                           "\tkong\n"
                                           "长安\tchang an\n")));
  EXPECT_EQ(d.properPinyin.size(), 2u);
  // The trailing spaces and the carriage return are trimmed.
  EXPECT_EQ(d.properPinyin["重庆"], "chong qing");
}

TEST(ReadingCounts, PositionDigitsAndEmptyTables) {
  Dictionary d;
  EXPECT_EQ(d.posFreq("乐", 0, "le"), 0u);
  EXPECT_EQ(d.pairFreq("乐", 'L', "音", "yue"), 0u);
  d.posFreqs = {{"乐0le", 1}, {"乐1le", 2}, {"乐2le", 3}};
  // Positions from 2 up share the last digit, so 9 finds 乐2le; -1 finds 乐1le, not the first
  // position.
  struct Case {
    int pos;
    uint32_t want;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {9, 3}, {-1, 2}};
  for (const Case& c : cases) EXPECT_EQ(d.posFreq("乐", c.pos, "le"), c.want) << c.pos;
}

TEST(ReadingCounts, SmoothingMovesSmallCountsLittle) {
  // The expected values fit 1500 added to each count: 1530/3040 and 1510/3040. With 3000 and 1000
  // the same sum gives 4500/7000, so larger counts keep more of their ratio.
  std::vector<float> p = smoothNameCounts({30, 10});
  EXPECT_NEAR(p[0], 0.5033f, 1e-4);
  EXPECT_NEAR(p[1], 0.4967f, 1e-4);
  std::vector<float> big = smoothNameCounts({3000, 1000});
  EXPECT_NEAR(big[0], 0.6429f, 1e-4);
  EXPECT_EQ(smoothNameCounts({0, 0, 0}), (std::vector<float>(3, 1.0f / 3)));

  Dictionary d;
  std::vector<std::string> opts{"yue", "le"};
  // A nonzero start shows that sum is overwritten even when no probability can be given.
  float sum = 5;
  EXPECT_EQ(d.pairProb("乐", 'L', "音", "yue", opts, &sum), -1.0f);  // empty table
  EXPECT_EQ(sum, 0.0f);
  d.pairFreqs = {{"乐L音yue", 200}, {"乐L快le", 0}};
  // Here the values fit 6000 added per option: 6200/12200 for yue and 6000/12200 for le.
  EXPECT_NEAR(d.pairProb("乐", 'L', "音", "yue", opts, &sum), 0.5082f, 1e-4);
  EXPECT_EQ(sum, 200.0f);
  EXPECT_NEAR(d.pairProb("乐", 'L', "音", "le", opts, nullptr), 0.4918f, 1e-4);
  // A reading outside opts gets the share of an option with no count.
  EXPECT_NEAR(d.pairProb("乐", 'L', "音", "lao", opts, nullptr), 0.4918f, 1e-4);
  EXPECT_EQ(d.pairProb("乐", 'L', "快", "le", opts, nullptr), -1.0f);  // no count at all
  EXPECT_EQ(d.pairProb("乐", 'L', "", "le", opts, nullptr), -1.0f);
  EXPECT_EQ(d.pairProb("乐", 'L', "音", "le", {}, nullptr), -1.0f);
}

class NameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order of the readings matters: the first one wins when nothing else outweighs it. 空 is
    // listed without readings to tell that failure from an unlisted character.
    d.charReadings = {
        {"单", {{"dan", "shan", "chan"}, "shan"}},
        {"乐", {{"le", "yue"}, ""}},
        {"曲", {{"qu"}, ""}},
        {"行", {{"xing", "hang", "heng"}, ""}},
        {"业", {{"ye"}, ""}},
        {"重", {{"zhong", "chong"}, ""}},
        {"庆", {{"qing"}, ""}},
        {"空", {{}, ""}},
    };
    d.properPinyin = {{"重庆", "chong qing"}, {"乐乐", "yue yue"}};
  }

  void addSystemWord(const std::string& word, const std::string& pinyin) {
    d.systemItems.add(word, pinyin, 100);
  }

  std::string read(const std::string& name, bool person = false) {
    // The old text must be gone after a success, or the check below fails: exactly one of result
    // and error may be filled.
    std::string err = "stale";
    std::string out = d.nameToPinyin(name, person, &err);
    EXPECT_EQ(out.empty(), !err.empty()) << name;
    return out.empty() ? "!" + err : out;
  }

  Dictionary d;
};

TEST_F(NameTest, Failures) {
  EXPECT_EQ(read(""), "!空名称");
  EXPECT_EQ(read("单X龙"), "!未收录的字：龙");
  EXPECT_EQ(read("空"), "!该字无读音：空");
  EXPECT_EQ(read("AB12"), "!没有可注音的汉字");
  EXPECT_EQ(d.nameToPinyin("", false, nullptr), "");
  Dictionary empty;
  std::string err;
  EXPECT_EQ(empty.nameToPinyin("单", false, &err), "");
  EXPECT_EQ(err, "字音表未加载");
}

TEST_F(NameTest, ProperNamesWholeAndAsPrefix) {
  EXPECT_EQ(read("重庆"), "chong qing");
  EXPECT_EQ(read("重庆单曲"), "chong qing dan qu");  // the rest is never a person name
  // 单 would read shan if the rest were treated as a person's name.
  EXPECT_EQ(read("重庆单曲", true), "chong qing dan qu");
  EXPECT_EQ(read("乐乐龙"), "!未收录的字：龙");  // unreadable rest: falls through
  EXPECT_EQ(read("重曲"), "zhong qu");
}

// Proper names chained one after another are read through a loop: neither the depth of a
// call chain nor the tries grow with them (a line of 七区 repeated once overflowed the stack,
// and an unreadable end made every split of the chain be tried).
TEST_F(NameTest, ChainedProperNamesAndTheLengthCap) {
  d.charReadings["七"] = {{"qi"}, ""};
  d.charReadings["区"] = {{"qu", "ou"}, ""};
  d.properPinyin["七区"] = "qi qu";
  d.properPinyin["七"] = "qi";
  d.properPinyin["区"] = "ou";
  std::string chain;
  std::string want;
  for (int i = 0; i < 16; ++i) {
    chain += "七区";
    want += want.empty() ? "qi qu" : " qi qu";
  }
  EXPECT_EQ(read(chain), want);
  EXPECT_EQ(read("重庆乐乐单", true), "chong qing yue yue dan");
  EXPECT_EQ(read(chain.substr(0, 30 * 3) + "龙"), "!未收录的字：龙");

  std::string paragraph;
  for (int i = 0; i < 4000; ++i) paragraph += "七区";
  EXPECT_EQ(read(paragraph), "!名称太长（超过 32 个字）");
  EXPECT_EQ(read(chain + "七"), "!名称太长（超过 32 个字）");
}

TEST_F(NameTest, SurnamesOrderAndSkippedCharacters) {
  EXPECT_EQ(read("单曲", true), "shan qu");
  EXPECT_EQ(read("单曲", false), "dan qu");
  EXPECT_EQ(read("A单1曲", false), "dan qu");
  EXPECT_EQ(read("单·曲", false), "dan qu");
  // A character beyond the basic plane is read from the table like any other, and one the
  // table lacks fails the name instead of leaving it a syllable short.
  d.charReadings["\U0002B5E7"] = {{"su"}, ""};
  EXPECT_EQ(read("单\U0002B5E7", true), "shan su");
  EXPECT_EQ(read("单\U0002C317曲"), "!未收录的字：\U0002C317");
  EXPECT_EQ(read("乐"), "le");  // one character: the best unary score, file order decides
}

TEST_F(NameTest, DictionaryWordBonusAndPositionCounts) {
  EXPECT_EQ(read("乐曲"), "le qu");
  addSystemWord("乐曲", "yue qu");
  EXPECT_EQ(read("乐曲"), "yue qu");
  d.systemItems.clear();

  // Small counts for the second reading do not outweigh file order; large ones do.
  d.posFreqs = {{"乐0le", 10}, {"乐0yue", 30}};
  // Both tables hold a ratio of one to three; only the size of the counts changes the outcome.
  EXPECT_EQ(read("乐曲"), "le qu");
  d.posFreqs = {{"乐0le", 1000}, {"乐0yue", 3000}};
  EXPECT_EQ(read("乐曲"), "yue qu");
}

TEST_F(NameTest, ThirdReadingWithoutPositionCountIsPruned) {
  // Without a position count heng is out before this large pair count can help it.
  d.pairFreqs = {{"行R业heng", 100000}};
  EXPECT_EQ(read("行业"), "xing ye");
  // One count is enough to keep heng, even under digit 1 while 行 stands first; the pair count can
  // then decide.
  d.posFreqs = {{"行1heng", 1}};
  EXPECT_EQ(read("行业"), "heng ye");
}

}  // namespace
}  // namespace kavri
